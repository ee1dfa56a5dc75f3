// The Windows edition has no Qt, whose painter and PDF writer make the report on Linux: its
// konsivo-runs.exe makes none (README).

#include "tools/runs/runs_cli.h"

namespace konsivo::runs {

const char* const ReportMissing =
    "the Windows edition makes no report; make it with the Linux edition's konsivo-runs from a "
    "copy of data\\history.sqlite";

void writeReport(const std::vector<MeasurementRun>&, const ReportOptions&)
{
    throw RunsError{ReportMissing};
}

}  // namespace konsivo::runs
