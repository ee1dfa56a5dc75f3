#include "tools/runs/runs_fields.h"

#include <QJsonArray>
#include <QTimeZone>

#include "records/batch_block.h"
#include "records/run_record.h"

namespace konsivo::runs {

namespace {

// The JSON keeps the plant variables' names.
const char* const JsonMarkNames[RunMarkCount] = {"t1", "t2", "t3"};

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
    {0, "time_mark_1", "time mark 1"},
    {2, "time_mark_2", "time mark 2"},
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

QString utcText(std::int64_t utcMs)
{
    return QString::fromStdString(RecordUtcText(RecordUtcTime(utcMs)));
}

QString batchText(const std::string& block) { return text(BatchText(block)); }

std::int64_t endOf(const RunRow& row)
{
    const HistoryMark& end = row.marks[EndMark];
    return end.taken ? row.startUtcMs + std::int64_t{end.seconds} * 1000 : row.endUtcMs;
}

bool afterEnd(const RunRow& row, std::size_t index)
{
    const HistoryMark& end = row.marks[EndMark];
    const HistoryMark& m = row.marks[index];
    return index != EndMark && end.taken && m.taken && m.seconds > end.seconds;
}

QStringList flagsOf(const RunRow& row)
{
    QStringList flags;
    for (const MarkName& m : Marks)
        if (afterEnd(row, m.index))
            flags << QString("%1 after end").arg(m.title);
    if (!row.marks[EndMark].taken)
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

QStringList listValues(const RunRow& row, const Zone& zone)
{
    QStringList v{number(row.runId),         zone.text(row.startUtcMs), number(row.degree),
                  batchText(row.orderCode),  batchText(row.recipeCode), batchText(row.batchState),
                  batchText(row.batchVolume)};
    for (const MarkName& name : Marks) {
        const HistoryMark& m = row.marks[name.index];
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

QStringList tableValues(const RunRow& row, const Zone& zone)
{
    QStringList v{number(row.runId),         zone.text(row.startUtcMs), number(row.degree),
                  batchText(row.orderCode),  batchText(row.recipeCode), batchText(row.batchState),
                  batchText(row.batchVolume)};
    for (const MarkName& name : Marks) {
        const HistoryMark& m = row.marks[name.index];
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

QStringList exportValues(const RunRow& row, const Zone& zone)
{
    QStringList v{number(row.runId),           zone.text(row.startUtcMs, true),
                  zone.text(endOf(row), true), zone.text(row.endUtcMs, true),
                  number(row.degree),          number(row.level),
                  number(row.timeControl1),    number(row.timeControl2),
                  batchText(row.orderCode),    batchText(row.recipeCode),
                  batchText(row.batchState),   batchText(row.batchVolume)};
    for (const MarkName& name : Marks) {
        const HistoryMark& m = row.marks[name.index];
        if (m.taken)
            v << text(m.text) << number(m.seconds) << number(m.value);
        else
            v << ""
              << ""
              << "";
    }
    v << flagsOf(row).join("; ");
    for (const HistoryCorrection& c : row.corrections)
        v << text(c.name) << text(c.factor);
    v << number(static_cast<std::int64_t>(row.points.size())) << text(row.recordStem);
    return v;
}

QJsonObject runJson(const RunRow& row)
{
    QJsonObject o;
    o["run"] = static_cast<qint64>(row.runId);
    o["start_utc"] = utcText(row.startUtcMs);
    o["end_utc"] = utcText(row.endUtcMs);
    o["class"] = row.degree;
    o["level"] = row.level;
    o["time_control_1"] = row.timeControl1;
    o["time_control_2"] = row.timeControl2;
    o["order_code"] = batchText(row.orderCode);
    o["recipe_code"] = batchText(row.recipeCode);
    o["batch_state"] = batchText(row.batchState);
    o["batch_volume"] = batchText(row.batchVolume);
    for (std::size_t i = 0; i < RunMarkCount; ++i) {
        const HistoryMark& m = row.marks[i];
        if (!m.taken) {
            o[JsonMarkNames[i]] = QJsonValue::Null;
            continue;
        }
        o[JsonMarkNames[i]] =
            QJsonObject{{"seconds", m.seconds}, {"value", m.value}, {"text", text(m.text)}};
    }
    QJsonArray corrections;
    for (const HistoryCorrection& c : row.corrections)
        corrections.append(QJsonObject{{"name", text(c.name)}, {"factor", text(c.factor)}});
    o["corrections"] = corrections;
    QJsonArray points;
    for (const RunRecordPoint& p : row.points)
        points.append(QJsonArray{p.seconds, p.value});
    o["points"] = points;
    o["record"] = text(row.recordStem);
    return o;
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
