#pragma once
// A measurement run as every listener keeps it: the records' CSV, the history's row, the broker's
// message and konsivo-runs all hold this one type. Its texts are UTF-8; the batch blocks are the
// plant's bytes (batch_text.h shows them).
//
// Errors in run/: nothing throws; a text that cannot be read gives an empty optional or, for a
// record's CSV, the reason as a returned text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/form_state.h"

namespace konsivo {

// The three marks, in the order of the caption and of a record's mark lines: T1 the first time
// mark, T2 the end mark, T3 the second time mark, each named after the plant variable its text is
// written to.
enum class RunMarkKind { T1, T2, T3 };
inline constexpr std::size_t RunMarkCount = 3;
inline constexpr std::array<RunMarkKind, RunMarkCount> RunMarkKinds = {
    RunMarkKind::T1, RunMarkKind::T2, RunMarkKind::T3};

inline constexpr std::size_t RunCorrectionRows = CorrectionRowCount;

// "T1", "T2", "T3".
const char* markName(RunMarkKind kind);
// The kind of a name markName gives; nothing for any other text.
std::optional<RunMarkKind> markKindOf(std::string_view name);

inline std::size_t markIndex(RunMarkKind kind) { return static_cast<std::size_t>(kind); }

// The marks in the order a run takes them, as people name them: time mark 1 (T1), time mark 2
// (T3), the end mark (T2).
inline constexpr std::array<RunMarkKind, RunMarkCount> RunMarksInTimeOrder = {
    RunMarkKind::T1, RunMarkKind::T3, RunMarkKind::T2};
// "time mark 1", "end mark", "time mark 2".
const char* markTitle(RunMarkKind kind);
// As a field name: "time_mark_1", "end_mark", "time_mark_2".
const char* markKey(RunMarkKind kind);
// As a JSON key (camelCase): "timeMark1", "endMark", "timeMark2".
const char* markJsonKey(RunMarkKind kind);
inline bool isTimeMark(RunMarkKind kind) { return kind != RunMarkKind::T2; }

struct RunPoint {
    std::int32_t seconds = 0;  // the run's seconds at the tick that plotted it
    std::int32_t value = 0;  // the value shown
    friend bool operator==(const RunPoint&, const RunPoint&) = default;
};

struct RunMark {
    bool taken = false;
    std::int32_t seconds = 0;
    std::int32_t value = 0;
    std::string text;  // UTF-8, the text the plant got
    friend bool operator==(const RunMark&, const RunMark&) = default;
};

// One row of the correction panel as it stood at the run's start.
struct RunCorrection {
    std::string name;  // UTF-8, as the name label showed it
    std::string factor;  // UTF-8, the value label's text
    friend bool operator==(const RunCorrection&, const RunCorrection&) = default;
};

struct MeasurementRun {
    std::int64_t id = 0;  // the history's row, stable and never reused; 0 before it is stored
    std::int64_t startUtcMs = 0;  // milliseconds since 1970-01-01 00:00 UTC
    std::int64_t endUtcMs = 0;  // when the record closed
    std::int32_t degree = 0;  // the class, 1 to 4
    // The class's level line; none for a run of a record that did not keep it (format 1), which
    // therefore has no mark outside the tolerance either.
    std::optional<std::int32_t> level;
    std::int32_t timeControl1 = 0;  // seconds of the first time mark (TrackBar6) at the start
    std::int32_t timeControl2 = 0;  // seconds of the second time mark (TrackBar7)
    // The four batch blocks as read at the start: the plant's bytes (64 each), or empty when the
    // plant was never read.
    std::string orderCode, recipeCode, batchState, batchVolume;
    std::array<RunCorrection, RunCorrectionRows> corrections;
    std::vector<RunPoint> points;  // in the order plotted
    std::array<RunMark, RunMarkCount> marks;  // by markIndex
    std::string recordStem;  // the CSV/PNG pair in data/runs/, empty when none was written
    // Joined under way: the program started while the run was on and did not see its start. Its
    // curve begins with the needle's climb, and it took no mark before the needle caught up.
    bool joined = false;

    RunMark& mark(RunMarkKind kind) { return marks[markIndex(kind)]; }
    const RunMark& mark(RunMarkKind kind) const { return marks[markIndex(kind)]; }
    friend bool operator==(const MeasurementRun&, const MeasurementRun&) = default;
};

// A time mark taken after the run's end mark: the curve is then the emptying mixer (the plant
// still got the text). Never the end mark itself.
bool markAfterEnd(const MeasurementRun& run, RunMarkKind kind);
// The same for a time mark taken at seconds, the end mark taken at endSeconds (none when not).
bool markAfterEnd(RunMarkKind kind, std::int32_t seconds, std::optional<std::int32_t> endSeconds);

}  // namespace konsivo
