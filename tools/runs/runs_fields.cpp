#include "tools/runs/runs_fields.h"

#include <QLocale>
#include <QRegularExpression>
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

const std::array<MarkName, RunMarkCount> Marks = [] {
    std::array<MarkName, RunMarkCount> marks{};
    for (std::size_t i = 0; i < RunMarkCount; ++i) {
        const RunMarkKind kind = RunMarksInTimeOrder[i];
        marks[i] = {kind, markKey(kind), markTitle(kind)};
    }
    return marks;
}();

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
    return "local time (" + (id.isEmpty() ? QString() : QString::fromUtf8(id) + ", ") + offsets +
        ")";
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
    if (row.joined)
        flags << "joined under way";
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
                  row.level ? number(*row.level) : QString(),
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

sheetCsv::sheetCsv()
{
    const QLocale locale = QLocale::system();
    decimal_ = locale.decimalPoint();
    separator_ = decimal_ == "," ? QChar(';') : QChar(',');
}

QString sheetCsv::start() const { return QString(QChar(0xFEFF)); }

QString sheetCsv::number(const QString& field) const
{
    // Without grouping, with the locale's decimal sign.
    QString n = field;
    n.replace('.', decimal_);
    n.replace(',', decimal_);
    return n;
}

QString sheetCsv::line(const QStringList& fields, const std::vector<Kind>& kinds) const
{
    static const QRegularExpression Decimal("^-?[0-9]+([.,][0-9]+)?$");
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator_;
        QString f = fields[i];
        const Kind kind = std::size_t(i) < kinds.size() ? kinds[std::size_t(i)] : Kind::Text;
        if (kind == Kind::Number || (kind == Kind::NumberOrText && Decimal.match(f).hasMatch())) {
            line += number(f);
            continue;
        }
        if (!f.isEmpty() && QString("=+-@\t\r").contains(f.front()))
            f.prepend('\'');
        if (f.contains(separator_) || f.contains('"') || f.contains('\n') || f.contains('\r')) {
            f.replace("\"", "\"\"");
            f = '"' + f + '"';
        }
        line += f;
    }
    return line + "\r\n";
}

std::vector<sheetCsv::Kind> exportColumnKinds()
{
    std::vector<sheetCsv::Kind> kinds;
    for (const QString& c : exportColumns()) {
        if (c == "run" || c == "class" || c == "level" || c.startsWith("time_control_") ||
            c.endsWith("_seconds") || c.endsWith("_value") || c == "points")
            kinds.push_back(sheetCsv::Kind::Number);
        else if ((c.startsWith("correction_") && c.endsWith("_factor")) || c == "batch_volume")
            kinds.push_back(sheetCsv::Kind::NumberOrText);
        else
            kinds.push_back(sheetCsv::Kind::Text);
    }
    return kinds;
}

QStringList sheetValues(const MeasurementRun& row, const Zone& zone)
{
    QStringList v = exportValues(row, zone);
    const std::int64_t times[] = {row.startUtcMs, endOf(row), row.endUtcMs};
    for (std::size_t i = 0; i < std::size(times); ++i)
        v[qsizetype(i) + 1] = zone.at(times[i]).toString("yyyy-MM-dd HH:mm:ss");
    return v;
}

}  // namespace konsivo::runs
