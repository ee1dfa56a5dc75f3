#pragma once
// What konsivo-runs shows of a run: the fields by name, as text, the same for every output. Texts
// are UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_store.h"
#include "run/run.h"

namespace konsivo::runs {

using Texts = std::vector<std::string>;

// How times are shown and read: the local time with its offset (2027-01-05T00:20:00+01:00), or
// UTC (2027-01-04T23:20:00Z) with --utc. The local time is the system's (platform/local_time.h).
struct Zone {
    bool utc = false;
    // The offset from UTC at the instant ms, in seconds: 0 with --utc.
    int offsetSeconds(std::int64_t ms) const;
    // The time ms as ISO 8601, to the second or to the millisecond; a zero offset is written "Z".
    // Empty for a year past 9999.
    std::string text(std::int64_t ms, bool millis = false) const;
    // "2026-12-22 14:00:00", "2026-12-22 14:00", "2026-12-22": the clock's reading in the zone.
    std::string sheetText(std::int64_t ms) const;
    std::string minuteText(std::int64_t ms) const;
    std::string dayText(std::int64_t ms) const;
};

// The three marks in the order a run takes them: time mark 1 (T1), time mark 2 (T3), the end mark
// (T2), as konsivo-runs' columns and titles name them.
struct MarkName {
    RunMarkKind kind;
    const char* key;  // the field name: time_mark_1
    const char* title;  // as people read it: "time mark 1"
};
extern const std::array<MarkName, RunMarkCount> Marks;
constexpr RunMarkKind EndMark = RunMarkKind::T2;

// The run's end: when the plant signalled the end mark, or the record's close without one.
std::int64_t endOf(const MeasurementRun& row);
// A time mark taken after the run's end mark (the curve is then the emptying mixer).
bool afterEnd(const MeasurementRun& row, RunMarkKind kind);
// "after end" (time mark 1, time mark 2), "no end mark", "joined under way" (the program
// started during the run: no mark before its needle caught up), one a flag, in that order.
Texts flagsOf(const MeasurementRun& row);

// The texts joined with separator between them.
std::string joined(const Texts& texts, std::string_view separator);

// The columns of list's csv and table, and their values for a run.
Texts listColumns();
Texts listValues(const MeasurementRun& row, const Zone& zone);
// The table: the marks' texts alone (their numbers are in the csv).
Texts tableColumns();
Texts tableValues(const MeasurementRun& row, const Zone& zone);

// Every field (export's csv), without the curve.
Texts exportColumns();
Texts exportValues(const MeasurementRun& row, const Zone& zone);

// The run's one JSON form (run/run_json.h), with or without its points, and "flags": flagsOf's,
// as texts.
std::string runsJson(const MeasurementRun& run, bool points);

// One CSV line, LF-ended; fields with a separator, a quote or a line end quoted.
std::string csvLine(const Texts& fields);

// The CSV a spreadsheet opens in the right columns in the user's locale: UTF-8 with a byte order
// mark, CR LF line ends, ";" between the fields where the locale's decimal sign is a comma (","
// where it is a point), numbers in the locale's form, times as "2026-12-22 14:00:00" in the zone.
// A text that a spreadsheet would take for a formula (it begins with =, +, -, @, a tab or a CR) is
// written after an apostrophe, so that no text from the plant is ever evaluated.
class sheetCsv {
public:
    sheetCsv();
    std::string start() const;  // the byte order mark
    // What a column holds: text, numbers, or a text that is written as a number where it reads
    // as one with either decimal sign (a correction factor as the panel showed it, a batch volume
    // as the plant gave it).
    enum class Kind { Text, Number, NumberOrText };
    std::string line(const Texts& fields, const std::vector<Kind>& kinds) const;
    char separator() const { return separator_; }

private:
    std::string number(std::string_view field) const;
    char separator_;
    std::string decimal_;
};

// What each of export's columns holds.
std::vector<sheetCsv::Kind> exportColumnKinds();
// export's values for the sheet: the times as the sheet reads them.
Texts sheetValues(const MeasurementRun& row, const Zone& zone);

}  // namespace konsivo::runs
