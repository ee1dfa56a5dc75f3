#include "tools/runs/runs_fields.h"

#include "run/batch_text.h"
#include "run/utc_time.h"

namespace konsivo::runs {

namespace {

// A mark's columns are named after it, in lower case: t1, t1_seconds, ...
QString columnOf(RunMarkKind kind) { return QString(markName(kind)).toLower(); }

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString batch(const std::string& block) { return text(batchText(block)); }

QString number(std::int64_t n) { return QString::number(n); }

}  // namespace

QString utcText(std::int64_t utcMs) { return QString::fromStdString(konsivo::utcText(utcMs)); }

QStringList listColumns()
{
    QStringList c{"run",         "start_utc",   "class",       "order_code",
                  "recipe_code", "batch_state", "batch_volume"};
    for (RunMarkKind kind : RunMarkKinds)
        c << columnOf(kind);
    return c;
}

QStringList listValues(const MeasurementRun& row)
{
    QStringList v{number(row.id),        utcText(row.startUtcMs), number(row.degree),
                  batch(row.orderCode),  batch(row.recipeCode),   batch(row.batchState),
                  batch(row.batchVolume)};
    for (const RunMark& m : row.marks)
        v << text(m.text);
    return v;
}

QStringList exportColumns()
{
    QStringList c{"run",         "start_utc",      "end_utc",        "class",
                  "level",       "time_control_1", "time_control_2", "order_code",
                  "recipe_code", "batch_state",    "batch_volume"};
    for (RunMarkKind kind : RunMarkKinds)
        c << columnOf(kind) + "_seconds" << columnOf(kind) + "_value" << columnOf(kind);
    for (std::size_t i = 1; i <= RunCorrectionRows; ++i)
        c << QString("correction_%1_name").arg(i) << QString("correction_%1_factor").arg(i);
    c << "points"
      << "record";
    return c;
}

QStringList exportValues(const MeasurementRun& row)
{
    QStringList v{number(row.id),           utcText(row.startUtcMs), utcText(row.endUtcMs),
                  number(row.degree),       number(row.level),       number(row.timeControl1),
                  number(row.timeControl2), batch(row.orderCode),    batch(row.recipeCode),
                  batch(row.batchState),    batch(row.batchVolume)};
    for (const RunMark& m : row.marks) {
        if (m.taken)
            v << number(m.seconds) << number(m.value) << text(m.text);
        else
            v << ""
              << ""
              << "";
    }
    for (const RunCorrection& c : row.corrections)
        v << text(c.name) << text(c.factor);
    v << number(static_cast<std::int64_t>(row.points.size())) << text(row.recordStem);
    return v;
}

QString csvLine(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        QString f = fields[i];
        if (f.contains(',') || f.contains('"') || f.contains('\n') || f.contains('\r')) {
            f.replace("\"", "\"\"");
            f = '"' + f + '"';
        }
        line += f;
    }
    return line + '\n';
}

}  // namespace konsivo::runs
