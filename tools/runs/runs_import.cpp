// Run records of data/runs/ back into runs (run/run_csv.h reads either format version).

#include <algorithm>
#include <filesystem>
#include <variant>

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "run/record_name.h"
#include "run/run_csv.h"
#include "tools/runs/runs_cli.h"

namespace konsivo::runs {

std::vector<MeasurementRun> readRecordDirectory(const std::string& dir)
{
    // The record files' names, sorted: the runs go in by their start.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (name.size() > 4 && name.ends_with(RecordCsvExtension) &&
            entry.is_regular_file(typeError))
            names.push_back(name);
    }
    if (error)
        throw RunsError{"cannot read " + dir + ": " + error.message()};
    std::sort(names.begin(), names.end());
    const bool separated = !dir.empty() && (dir.back() == '/' || dir.back() == pathSeparator());
    std::vector<MeasurementRun> rows;
    for (const std::string& name : names) {
        const std::optional<std::string> stem = recordStemOf(name);
        if (!stem)
            continue;
        const std::string path = dir + (separated ? "" : std::string(1, pathSeparator())) + name;
        std::string bytes;
        if (const std::error_code e = readFileContents(path, bytes))
            throw RunsError{"cannot read " + path + ": " + e.message()};
        std::variant<MeasurementRun, std::string> read = readRunCsv(bytes, *stem);
        if (const std::string* why = std::get_if<std::string>(&read))
            throw RunsError{path + ": " + *why};
        rows.push_back(std::move(std::get<MeasurementRun>(read)));
    }
    return rows;
}

}  // namespace konsivo::runs
