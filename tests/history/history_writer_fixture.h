#pragma once
// What the history writer's suites share: a wall clock's fixed now, a closed run at a time, the
// writer's reports gathered across its thread, the run records folder the history is made anew
// from, and the record stems a database holds.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "run/record_name.h"
#include "run/run.h"
#include "run/run_csv.h"
#include "run/utc_time.h"
#include "support/temp_dir.h"

namespace konsivo::test {

inline const std::chrono::system_clock::time_point Now =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 22} + std::chrono::hours{14};

// A closed run of 96 s with three points.
inline MeasurementRun recordAt(std::chrono::system_clock::time_point start, std::int32_t degree)
{
    MeasurementRun r;
    r.startUtcMs = utcMs(start);
    r.endUtcMs = utcMs(start + std::chrono::seconds{96});
    r.degree = degree;
    r.points = {{0, 1}, {0, 2}, {1, 4}};
    return r;
}

// The writer's report lines, taken on its thread and read on the test's.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(const std::string& l)
    {
        std::lock_guard lock(mutex);
        lines.push_back(l);
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
};

// The run records the history is filled again from, as the records' thread writes them.
struct RecordsFolder {
    explicit RecordsFolder(const TempDir& dir)
        : path(dir.file("data/runs/"))
    {
        std::filesystem::create_directories(path);
    }
    MeasurementRun add(std::chrono::system_clock::time_point start, std::int32_t degree)
    {
        MeasurementRun r = recordAt(start, degree);
        r.recordStem = recordBaseStem(r.startUtcMs, degree);
        writeFile(path + r.recordStem + ".csv", runCsv(r));
        return r;
    }
    std::string path;
};

// The record stems of the database's runs, in its order.
inline std::vector<std::string> stemsIn(const std::string& path)
{
    HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
    std::vector<std::string> stems;
    for (const MeasurementRun& r : reader.runs({}))
        stems.push_back(r.recordStem);
    return stems;
}

}  // namespace konsivo::test
