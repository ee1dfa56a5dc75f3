/*
 * Builds and parses record names, and writes and prunes the files that carry them. splitStem is
 * the one parser: RecordStemOf, the ordering and the pruning rest on it, so a name it rejects is
 * neither counted nor deleted as a record. A new record takes its name from RecordBaseStem and
 * FreeRecordStem, then come the writes, then PruneRecords with the record's own stem. Failures
 * come back as a RecordFault with the path and a reason.
 */
#include "records/record_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/file_ops.h"
#include "raster/png.h"
#include "records/run_record.h"

namespace konsivo {

namespace {

constexpr std::string_view ClassPart = "-class";
// "YYYYMMDD-HHMMSS-mmm"
constexpr std::size_t TimePartLength = 19;

bool allDigits(std::string_view s)
{
    return !s.empty() &&
        std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks the shape alone, not the calendar: month 13 passes. The length test comes first so that
// the fixed positions exist.
bool isTimePart(std::string_view s)
{
    return s.size() == TimePartLength && allDigits(s.substr(0, 8)) && s[8] == '-' &&
        allDigits(s.substr(9, 6)) && s[15] == '-' && allDigits(s.substr(16, 3));
}

// A stem split into the part before any collision suffix and the suffix's number (1 without one).
struct StemParts {
    // A view into the stem given to splitStem, which must outlive it.
    std::string_view base;
    unsigned long sequence = 1;
};

// For 20261222-140512-250-class2-10 the rest after -class is 2-10, the degree is 2, the base ends
// with class2 and the sequence is 10.
std::optional<StemParts> splitStem(std::string_view stem)
{
    if (stem.size() <= TimePartLength + ClassPart.size() ||
        !isTimePart(stem.substr(0, TimePartLength)) ||
        stem.substr(TimePartLength, ClassPart.size()) != ClassPart)
        return std::nullopt;
    const std::string_view rest = stem.substr(TimePartLength + ClassPart.size());
    const std::size_t dash = rest.find('-');
    const std::string_view degree = rest.substr(0, dash);
    if (!allDigits(degree) || degree.size() > 3)
        return std::nullopt;
    StemParts parts{stem.substr(0, TimePartLength + ClassPart.size() + degree.size())};
    if (dash != std::string_view::npos) {
        const std::string_view suffix = rest.substr(dash + 1);
        // Nine digits, at most 999999999, fit even a 32-bit unsigned long, so stoul cannot throw.
        if (!allDigits(suffix) || suffix.size() > 9)
            return std::nullopt;
        parts.sequence = std::stoul(std::string(suffix));
    }
    return parts;
}

bool exists(const std::string& path) { return isRegularFile(path) || isDirectory(path); }

// ".<record file name>.<anything>": what a write left behind when it was cut short.
bool isStaleTemporary(std::string_view name)
{
    if (name.size() < 2 || name[0] != '.')
        return false;
    for (std::string_view extension :
         {std::string_view(RecordCsvExtension), std::string_view(RecordPngExtension)}) {
        // In .20261222-140512-250-class2.csv.x the match is at 27, and the 30 characters from
        // position 1 are the record's file name.
        const std::size_t at = name.find(std::string(extension) + ".");
        if (at != std::string_view::npos && RecordStemOf(name.substr(1, at - 1 + extension.size())))
            return true;
    }
    return false;
}

RecordFault faultOf(const std::string& path, std::error_code error)
{
    return {path, error.message()};
}

}  // namespace

std::string RecordBaseStem(std::chrono::system_clock::time_point start, std::int32_t degree)
{
    const UtcFields u = RecordUtcFields(start);
    char text[64];
    // Zero padding to fixed widths makes text order equal time order, which RecordStemBefore
    // relies on.
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d-%03d-class%d", u.year, u.month,
                  u.day, u.hour, u.minute, u.second, u.millisecond, int(degree));
    return text;
}

std::optional<std::string> RecordStemOf(std::string_view fileName)
{
    const std::size_t extensionLength = 4;
    if (fileName.size() <= extensionLength)
        return std::nullopt;
    const std::string_view extension = fileName.substr(fileName.size() - extensionLength);
    if (extension != RecordCsvExtension && extension != RecordPngExtension)
        return std::nullopt;
    const std::string_view stem = fileName.substr(0, fileName.size() - extensionLength);
    if (!splitStem(stem))
        return std::nullopt;
    return std::string(stem);
}

bool RecordStemBefore(std::string_view a, std::string_view b)
{
    const std::optional<StemParts> pa = splitStem(a);
    const std::optional<StemParts> pb = splitStem(b);
    if (!pa || !pb)
        return a < b;
    // The base holds time and class, so the sequence decides just between runs of the same
    // millisecond and class; a stem without a suffix counts as 1 and comes before -2.
    if (pa->base != pb->base)
        return pa->base < pb->base;
    return pa->sequence < pb->sequence;
}

std::string FreeRecordStem(const std::string& directory, const std::string& baseStem)
{
    std::string stem = baseStem;
    // Either file alone takes the stem, so that a new record is not paired with another's
    // leftover. With the base and -2 taken the result is -3. Nothing is reserved: the answer holds
    // until something else is created there.
    for (int n = 2; exists(directory + stem + RecordCsvExtension) ||
         exists(directory + stem + RecordPngExtension);
         ++n)
        stem = baseStem + "-" + std::to_string(n);
    return stem;
}

std::optional<RecordFault> MakeRecordDirectory(const std::string& directory)
{
    // Only runs/ itself is made: a data directory that was removed while the program runs stays
    // away, as the log and the status files expect it to.
    std::error_code error;
    std::filesystem::create_directory(directory, error);
    // The directory's presence decides, since create_directory also returns false for one that
    // exists already.
    if (isDirectory(directory))
        return std::nullopt;
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    return faultOf(directory, error);
}

std::optional<RecordFault> WriteRecordFile(const std::string& path, std::string_view content)
{
    if (std::error_code error = replaceFileContents(path, content))
        return faultOf(path, error);
    return std::nullopt;
}

std::optional<RecordFault> WriteRecordPng(const std::string& path, const Canvas& image)
{
    const std::optional<std::string> bytes =
        encodePng(image.width(), image.height(), image.pixels());
    if (!bytes)
        return RecordFault{path, "the image could not be encoded"};
    return WriteRecordFile(path, *bytes);
}

// Must not run while a write into the directory is under way, whose temporary would count as
// stale; RecordWriter does both in turn on its one thread.
std::optional<RecordFault> PruneRecords(const std::string& directory, std::int32_t keep,
                                        const std::string& keepStem)
{
    std::map<std::string, std::vector<std::string>> records;  // stem -> its files
    std::vector<std::string> stale;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (std::optional<std::string> stem = RecordStemOf(name))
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
    // The map's text order would put -10 before -2.
    std::sort(stems.begin(), stems.end(),
              [](const std::string& a, const std::string& b) { return RecordStemBefore(a, b); });
    // With keep 3, the own record present and five others, two others may stay and three go. With
    // keep 0 or less all others go, and the record of keepStem still stays.
    const std::size_t others = keep <= 0 ? 0 : std::size_t(keep) - (keepsOwn ? 1 : 0);
    const std::size_t excess = stems.size() > others ? stems.size() - others : 0;

    std::optional<RecordFault> first;
    auto remove = [&first](const std::string& path) {
        // A failed delete does not stop the rest; the first fault is the one reported.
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
