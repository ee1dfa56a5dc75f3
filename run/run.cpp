#include "run/run.h"

namespace konsivo {

namespace {

constexpr const char* MarkNames[RunMarkCount] = {"T1", "T2", "T3"};

}  // namespace

const char* markName(RunMarkKind kind) { return MarkNames[markIndex(kind)]; }

const char* markTitle(RunMarkKind kind)
{
    static const char* const Titles[RunMarkCount] = {"time mark 1", "end mark", "time mark 2"};
    return Titles[markIndex(kind)];
}

const char* markKey(RunMarkKind kind)
{
    static const char* const Keys[RunMarkCount] = {"time_mark_1", "end_mark", "time_mark_2"};
    return Keys[markIndex(kind)];
}

const char* markJsonKey(RunMarkKind kind)
{
    static const char* const Keys[RunMarkCount] = {"timeMark1", "endMark", "timeMark2"};
    return Keys[markIndex(kind)];
}

bool markAfterEnd(RunMarkKind kind, std::int32_t seconds, std::optional<std::int32_t> endSeconds)
{
    return isTimeMark(kind) && endSeconds && seconds > *endSeconds;
}

bool markAfterEnd(const MeasurementRun& run, RunMarkKind kind)
{
    const RunMark& end = run.mark(RunMarkKind::T2);
    const RunMark& m = run.mark(kind);
    return m.taken &&
        markAfterEnd(kind, m.seconds, end.taken ? std::optional(end.seconds) : std::nullopt);
}

std::optional<RunMarkKind> markKindOf(std::string_view name)
{
    for (RunMarkKind kind : RunMarkKinds)
        if (name == markName(kind))
            return kind;
    return std::nullopt;
}

}  // namespace konsivo
