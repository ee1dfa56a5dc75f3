#include "run/run.h"

namespace konsivo {

namespace {

constexpr const char* MarkNames[RunMarkCount] = {"T1", "T2", "T3"};

}  // namespace

const char* markName(RunMarkKind kind) { return MarkNames[markIndex(kind)]; }

std::optional<RunMarkKind> markKindOf(std::string_view name)
{
    for (RunMarkKind kind : RunMarkKinds)
        if (name == markName(kind))
            return kind;
    return std::nullopt;
}

}  // namespace konsivo
