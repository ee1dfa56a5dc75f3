#include "tools/runs/runs_fields.h"

#include <QTimeZone>

#include "run/batch_text.h"
#include "run/run_json.h"
#include "run/utc_time.h"

namespace konsivo::runs {

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString number(std::int64_t n) { return QString::number(n); }

QString offsetText(int seconds)
{
    const int minutes = std::abs(seconds) / 60;
    return QString("UTC%1%2:%3")
        .arg(seconds < 0 ? '-' : '+')
        .arg(minutes / 60, 2, 10, QChar('0'))
        .arg(minutes % 60, 2, 10, QChar('0'));
}

}  // namespace

const std::array<MarkName, RunMarkCount> Marks = {{
    {RunMarkKind::T1, "time_mark_1", "time mark 1"},
    {RunMarkKind::T3, "time_mark_2", "time mark 2"},
    {EndMark, "end_mark", "end mark"},
}};

QDateTime Zone::at(std::int64_t ms) const
{
    // UTC as a time representation, which ISO 8601 writes with Z: Qt 6.5's QTimeZone::UTC (6.8
    // deprecates the Qt::TimeSpec form, and QTimeZone::utc() before 6.5 is a zone, "+00:00").
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(QTimeZone::UTC));
#else
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
#endif
    if (utc)
        return t;
    const QDateTime local = t.toLocalTime();
    // A fixed offset, so that ISO 8601 names it.
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

QString Zone::text(std::int64_t ms, bool millis) const
{
    return at(ms).toString(millis ? Qt::ISODateWithMs : Qt::ISODate);
}

QString Zone::name(std::int64_t fromMs, std::int64_t toMs) const
{
    if (utc)
        return "UTC";
    const int first = at(fromMs).offsetFromUtc();
    const int last = at(toMs).offsetFromUtc();
    QString offsets = offsetText(first);
    if (last != first)
        offsets += " and " + offsetText(last);
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return "local time" + (id.isEmpty() ? QString() : ", " + QString::fromUtf8(id)) + " (" +
        offsets + ")";
}

QString utcText(std::int64_t utcMs) { return QString::fromStdString(konsivo::utcText(utcMs)); }

QString batchText(const std::string& block) { return text(konsivo::batchText(block)); }

std::int64_t endOf(const MeasurementRun& row)
{
    const RunMark& end = row.mark(EndMark);
    return end.taken ? row.startUtcMs + std::int64_t{end.seconds} * 1000 : row.endUtcMs;
}

bool afterEnd(const MeasurementRun& row, RunMarkKind kind)
{
    const RunMark& end = row.mark(EndMark);
    const RunMark& m = row.mark(kind);
    return kind != EndMark && end.taken && m.taken && m.seconds > end.seconds;
}

QStringList flagsOf(const MeasurementRun& row)
{
    QStringList flags;
    for (const MarkName& m : Marks)
        if (afterEnd(row, m.kind))
            flags << QString("%1 after end").arg(m.title);
    if (!row.mark(EndMark).taken)
        flags << "no end mark";
    return flags;
}

QStringList listColumns()
{
    QStringList c{"run",         "start",       "class",       "order_code",
                  "recipe_code", "batch_state", "batch_volume"};
    for (const MarkName& m : Marks)
        c << m.key << QString("%1_seconds").arg(m.key) << QString("%1_value").arg(m.key);
    c << "flags";
    return c;
}

QStringList listValues(const MeasurementRun& row, const Zone& zone)
{
    QStringList v{number(row.id),
                  zone.text(row.startUtcMs),
                  number(row.degree),
                  batchText(row.orderCode),
                  batchText(row.recipeCode),
                  batchText(row.batchState),
                  batchText(row.batchVolume)};
    for (const MarkName& name : Marks) {
        const RunMark& m = row.mark(name.kind);
        if (m.taken)
            v << text(m.text) << number(m.seconds) << number(m.value);
        else
            v << ""
              << ""
              << "";
    }
    v << flagsOf(row).join("; ");
    return v;
}

QStringList tableColumns()
{
    QStringList c{"run", "start", "class", "order", "recipe", "state", "volume"};
    for (const MarkName& m : Marks)
        c << m.title;
    c << "flags";
    return c;
}

QStringList tableValues(const MeasurementRun& row, const Zone& zone)
{
    QStringList v{number(row.id),
                  zone.text(row.startUtcMs),
                  number(row.degree),
                  batchText(row.orderCode),
                  batchText(row.recipeCode),
                  batchText(row.batchState),
                  batchText(row.batchVolume)};
    for (const MarkName& name : Marks) {
        const RunMark& m = row.mark(name.kind);
        v << (m.taken ? text(m.text) : QString("-"));
    }
    v << flagsOf(row).join("; ");
    return v;
}

QStringList exportColumns()
{
    QStringList c{"run",
                  "start",
                  "end",
                  "closed",
                  "class",
                  "level",
                  "time_control_1",
                  "time_control_2",
                  "order_code",
                  "recipe_code",
                  "batch_state",
                  "batch_volume"};
    for (const MarkName& m : Marks)
        c << m.key << QString("%1_seconds").arg(m.key) << QString("%1_value").arg(m.key);
    c << "flags";
    for (std::size_t i = 1; i <= RunCorrectionRows; ++i)
        c << QString("correction_%1_name").arg(i) << QString("correction_%1_factor").arg(i);
    c << "points"
      << "record";
    return c;
}

QStringList exportValues(const MeasurementRun& row, const Zone& zone)
{
    QStringList v{number(row.id),
                  zone.text(row.startUtcMs, true),
                  zone.text(endOf(row), true),
                  zone.text(row.endUtcMs, true),
                  number(row.degree),
                  number(row.level),
                  number(row.timeControl1),
                  number(row.timeControl2),
                  batchText(row.orderCode),
                  batchText(row.recipeCode),
                  batchText(row.batchState),
                  batchText(row.batchVolume)};
    for (const MarkName& name : Marks) {
        const RunMark& m = row.mark(name.kind);
        if (m.taken)
            v << text(m.text) << number(m.seconds) << number(m.value);
        else
            v << ""
              << ""
              << "";
    }
    v << flagsOf(row).join("; ");
    for (const RunCorrection& c : row.corrections)
        v << text(c.name) << text(c.factor);
    v << number(static_cast<std::int64_t>(row.points.size())) << text(row.recordStem);
    return v;
}

std::string runsJson(const MeasurementRun& run, bool points)
{
    std::string json = runJson(run, {0, points});
    json.pop_back();
    json += ",\"flags\":[";
    const QStringList flags = flagsOf(run);
    for (qsizetype i = 0; i < flags.size(); ++i)
        json += (i == 0 ? "" : ",") + jsonString(flags[i].toStdString());
    return json + "]}";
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
