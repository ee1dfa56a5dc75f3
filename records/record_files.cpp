#include "records/record_files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/file_ops.h"
#include "raster/png.h"

namespace konsivo {

namespace {

bool exists(const std::string& path) { return isRegularFile(path) || isDirectory(path); }

// ".<record file name>.<anything>": what a write left behind when it was cut short.
bool isStaleTemporary(std::string_view name)
{
    if (name.size() < 2 || name[0] != '.')
        return false;
    for (std::string_view extension :
         {std::string_view(RecordCsvExtension), std::string_view(RecordPngExtension)}) {
        const std::size_t at = name.find(std::string(extension) + ".");
        if (at != std::string_view::npos && recordStemOf(name.substr(1, at - 1 + extension.size())))
            return true;
    }
    return false;
}

RecordFault faultOf(const std::string& path, std::error_code error)
{
    return {path, error.message()};
}

}  // namespace

std::string freeRecordStem(const std::string& directory, const std::string& baseStem)
{
    std::string stem = baseStem;
    for (int n = 2; exists(directory + stem + RecordCsvExtension) ||
         exists(directory + stem + RecordPngExtension);
         ++n)
        stem = recordStemWithSequence(baseStem, static_cast<unsigned long>(n));
    return stem;
}

std::optional<RecordFault> makeRecordDirectory(const std::string& directory)
{
    // Only runs/ itself is made: a data directory that was removed while the program runs stays
    // away, as the log and the status files expect it to.
    std::error_code error;
    std::filesystem::create_directory(directory, error);
    if (isDirectory(directory))
        return std::nullopt;
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    return faultOf(directory, error);
}

std::optional<RecordFault> writeRecordFile(const std::string& path, std::string_view content)
{
    if (std::error_code error = replaceFileContents(path, content))
        return faultOf(path, error);
    return std::nullopt;
}

std::optional<RecordFault> writeRecordPng(const std::string& path, const Canvas& image)
{
    const std::optional<std::string> bytes =
        encodePng(image.width(), image.height(), image.pixels());
    if (!bytes)
        return RecordFault{path, "the image could not be encoded"};
    return writeRecordFile(path, *bytes);
}

std::optional<RecordFault> pruneRecords(const std::string& directory, std::int32_t keep,
                                        const std::string& keepStem)
{
    std::map<std::string, std::vector<std::string>> records;  // stem -> its files
    std::vector<std::string> stale;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (std::optional<std::string> stem = recordStemOf(name))
            records[*stem].push_back(entry.path().string());
        else if (isStaleTemporary(name))
            stale.push_back(entry.path().string());
    }
    if (error)
        return faultOf(directory, error);

    std::vector<std::string> stems;
    bool keepsOwn = false;
    for (const auto& [stem, files] : records) {
        if (stem == keepStem)
            keepsOwn = true;
        else
            stems.push_back(stem);
    }
    std::sort(stems.begin(), stems.end(),
              [](const std::string& a, const std::string& b) { return recordStemBefore(a, b); });
    const std::size_t others = keep <= 0 ? 0 : std::size_t(keep) - (keepsOwn ? 1 : 0);
    const std::size_t excess = stems.size() > others ? stems.size() - others : 0;

    std::optional<RecordFault> first;
    auto remove = [&first](const std::string& path) {
        if (std::error_code e = deleteFile(path); e && !first)
            first = faultOf(path, e);
    };
    for (std::size_t i = 0; i < excess; ++i)
        for (const std::string& path : records[stems[i]])
            remove(path);
    for (const std::string& path : stale)
        remove(path);
    return first;
}

}  // namespace konsivo
