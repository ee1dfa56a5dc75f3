#pragma once
// What konsivo-runs shows of a run: the fields by name, as text, the same for every output. The
// JSON output is the run's one JSON form (run/run_json.h).

#include <QString>
#include <QStringList>

#include "run/run.h"

namespace konsivo::runs {

// ISO 8601 in UTC with milliseconds: 2026-12-22T14:05:12.250Z
QString utcText(std::int64_t utcMs);

// The columns of list's csv and table, and their values for a run.
QStringList listColumns();
QStringList listValues(const MeasurementRun& run);

// Every field (export's csv and show), without the curve.
QStringList exportColumns();
QStringList exportValues(const MeasurementRun& run);

// One CSV line, LF-ended; fields with a separator, a quote or a line end quoted.
QString csvLine(const QStringList& fields);

}  // namespace konsivo::runs
