#pragma once
// A run's record file, data/runs/<stem>.csv: written and read here, side by side.
//
// The CSV file, lines ended by LF, UTF-8, four fields a line:
//   kind,seconds,value,text
//   format,,3,konsivo run record   the format's version in the value field (records without this
//                                  line are version 1: the points and the marks alone)
//   start,,,2026-12-22T14:05:12.250Z   the run's start and the record's close, ISO 8601 in UTC
//   end,,,2026-12-22T14:06:48.300Z
//   class,,2,                      the consistency class of the run
//   level,,85,                     that class's level line
//   time_control_1,,10,            the seconds of the two time marks in force at the start
//   time_control_2,,30,
//   joined,,0,                     1: the program started during the run and did not see its
//                                  start (format 3 on; none in an older record: 0)
//   order_code,,,A-1234            the four batch blocks as read at the start: the text of a
//   recipe_code,,,C25/30           zero-terminated printable Windows-1252 block, or the block's
//   batch_state,,,3                128 hex digits; empty when the plant was never read
//   batch_volume,,,2.5             (batch_text.h)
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
//
// Faults are returned, never thrown.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "run/run.h"

namespace konsivo {

inline constexpr std::int32_t RunCsvFormatVersion = 3;

// The record's text; the run's id and record stem are not in it.
std::string runCsv(const MeasurementRun& run);

// The run a record's text holds, or why it is none. stem is the record's (its name gives a
// version-1 record its start and class) and becomes the run's recordStem; a version-1 record
// ends at its last point or mark.
std::variant<MeasurementRun, std::string> readRunCsv(std::string_view text,
                                                     const std::string& stem);

}  // namespace konsivo
