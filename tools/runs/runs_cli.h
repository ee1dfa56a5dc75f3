#pragma once
// konsivo-runs' commands. Every fault of the input (an option, a date, a run, the database, a
// file) is a RunsError: the command stops before writing anything, and main prints its one line
// and exits 2.

#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "tools/runs/runs_fields.h"

namespace konsivo::runs {

struct RunsError {
    std::string message;
};

// "from"/"to" options: a day (YYYY-MM-DD, the zone's day) or an ISO date and time (in the zone
// unless it names its offset); to is exclusive for a time, and takes the whole day for a day. A
// local time the clock skips is no date; one it passes twice is the later.
std::int64_t parseFrom(const std::string& text, const Zone& zone);
std::int64_t parseTo(const std::string& text, const Zone& zone);

// The runs of the record files (*.csv) in dir, in the order of their names; throws RunsError for
// a file that is no record.
std::vector<MeasurementRun> readRecordDirectory(const std::string& dir);

struct ReportOptions {
    std::string out;
    std::string by = "recipe";
    std::int32_t tolerance = 5;
    std::string plant;
    bool afterEnd = false;  // time marks after the end mark count in the statistics
    Zone zone;
    std::optional<std::int64_t> fromUtcMs, toUtcMs;  // the period asked for
};

// Why this edition makes no report (the Windows edition draws no PDF yet), or nullptr where it
// makes one.
extern const char* const ReportMissing;
// Writes the PDF whole or not at all; throws RunsError.
void writeReport(const std::vector<MeasurementRun>& runs, const ReportOptions& options);

}  // namespace konsivo::runs
