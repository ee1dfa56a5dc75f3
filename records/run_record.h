#pragma once
// What a run record holds: the run's start and close, the batch it belongs to and the settings it
// was taken under, one entry a curve point, the three marks; and its CSV text.
//
// The CSV file, lines ended by LF, UTF-8, four fields a line:
//   kind,seconds,value,text
//   format,,2,konsivo run record   the format's version in the value field (records without this
//                                  line are version 1: the points and the marks alone)
//   start,,,2026-12-22T14:05:12.250Z   the run's start and the record's close, ISO 8601 in UTC
//   end,,,2026-12-22T14:06:48.300Z
//   class,,2,                      the consistency class of the run
//   level,,85,                     that class's level line
//   time_control_1,,10,            the seconds of the two time marks in force at the start
//   time_control_2,,30,
//   order_code,,,A-1234            the four batch blocks as read at the start: the text of a
//   recipe_code,,,C25/30           zero-terminated printable Windows-1252 block, or the block's
//   batch_state,,,3                128 hex digits; empty when the plant was never read
//   batch_volume,,,2.5
//   correction_name,1,,Sand        the eight correction rows as they stood at the start: the row
//   correction_factor,1,,1.05      number (1 to 8) in the seconds field, name and factor texts
//   ...
//   point,0,12,              then one line a curve point, in the order plotted: the ElapsedSeconds
//   point,0,13,              of the tick that plotted it and the DisplayValue it was plotted at
//   ...
//   T1,10,57,57°/10s         then always three mark lines, T1 (the first time mark), T2 (the end
//   T2,30,85,85°/30s         mark), T3 (the second time mark), named after the plant variable
//   T3,,,                    each is written to: the seconds and the value of the tick that took
//                            it and its text as the plant got it; empty fields when not taken
// A reader skips kinds it does not know, so later versions may add lines.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/run_events.h"

namespace konsivo {

constexpr std::size_t RunCorrectionRows = CorrectionRowCount;
constexpr std::int32_t RunRecordFormatVersion = 2;

struct RunRecordPoint {
    std::int32_t seconds = 0;
    std::int32_t value = 0;
    friend bool operator==(const RunRecordPoint&, const RunRecordPoint&) = default;
};

struct RunRecordMark {
    bool taken = false;
    std::int32_t seconds = 0;
    std::int32_t value = 0;
    std::string text;  // Windows-1252, as written to the plant
};

// One row of the correction panel; Windows-1252, as the labels showed them.
struct RunRecordCorrection {
    std::string name;
    std::string factor;
};

struct RunRecord {
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;  // set when the record is written
    std::int32_t degree = 0;
    std::int32_t level = 0;
    std::int32_t timeControl1 = 0;
    std::int32_t timeControl2 = 0;
    // The plant's bytes (64 each), or empty before the plant was first read.
    std::string orderCode, recipeCode, batchState, batchVolume;
    std::array<RunRecordCorrection, RunCorrectionRows> corrections;
    std::vector<RunRecordPoint> points;
    std::array<RunRecordMark, RunMarkCount> marks;
};

// "2026-12-22T14:05:12.250Z"
std::string RecordUtcText(std::chrono::system_clock::time_point t);

// Milliseconds since 1970-01-01 00:00 UTC: how the history and the messages keep a time.
std::int64_t RecordUtcMs(std::chrono::system_clock::time_point t);
std::chrono::system_clock::time_point RecordUtcTime(std::int64_t utcMs);

// A time's date and time of day in UTC, to the millisecond: what record names and texts are made of.
struct UtcFields {
    int year = 0;
    unsigned month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
UtcFields RecordUtcFields(std::chrono::system_clock::time_point t);

std::string RunRecordCsv(const RunRecord& record);

}  // namespace konsivo
