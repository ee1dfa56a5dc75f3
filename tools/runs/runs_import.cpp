// Run records of data/runs/ back into rows: the CSV of either format version (version 1 has the
// points and marks alone, and its runs come in with empty batch fields), the start and class of
// a version-1 record from its file name.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <map>

#include "records/batch_block.h"
#include "records/record_files.h"
#include "tools/runs/runs_cli.h"

namespace konsivo::runs {

namespace {

using Fields = QStringList;

// RFC 4180 as the records write it: LF or CR LF line ends, quoted fields with doubled quotes.
std::vector<Fields> csvRows(const QString& text, bool& ok)
{
    std::vector<Fields> rows;
    Fields row;
    QString field;
    bool quoted = false;
    ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (quoted)
        ok = false;
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

struct BadRecord {
    QString why;
};

std::int32_t integer(const QString& s, const char* what)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok)
        throw BadRecord{QString("bad %1 \"%2\"").arg(what, s)};
    return v;
}

std::int64_t utcMs(const QString& iso)
{
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!t.isValid())
        throw BadRecord{"bad time " + iso};
    return t.toMSecsSinceEpoch();
}

std::string block(const QString& shown)
{
    std::optional<std::string> b = BatchBlockOfText(shown.toStdString());
    if (!b)
        throw BadRecord{"bad batch field " + shown};
    return *b;
}

RunRow readRecord(const QString& text, const std::string& stem)
{
    bool ok = false;
    const std::vector<Fields> rows = csvRows(text, ok);
    if (!ok || rows.empty() || rows.front() != Fields{"kind", "seconds", "value", "text"})
        throw BadRecord{"no run record"};
    RunRow row;
    row.recordStem = stem;
    // A version-1 record: the name tells the start (UTC) and the class.
    const QDateTime named =
        QDateTime::fromString(QString::fromStdString(stem.substr(0, 19)), "yyyyMMdd-HHmmss-zzz");
    if (!named.isValid())
        throw BadRecord{"bad name"};
    row.startUtcMs = QDateTime(named.date(), named.time(), QTimeZone::utc()).toMSecsSinceEpoch();
    row.degree = integer(QString::fromStdString(stem.substr(25, stem.find('-', 25) - 25)), "class");
    bool hasEnd = false;
    std::int32_t lastSeconds = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Fields& f = rows[i];
        if (f.size() != 4)
            throw BadRecord{QString("line %1 has %2 fields").arg(i + 1).arg(f.size())};
        const QString& kind = f[0];
        if (kind == "point") {
            row.points.push_back({integer(f[1], "seconds"), integer(f[2], "value")});
            lastSeconds = std::max(lastSeconds, row.points.back().seconds);
        } else if (kind == "T1" || kind == "T2" || kind == "T3") {
            HistoryMark& m = row.marks[kind == "T1" ? 0 : kind == "T2" ? 1 : 2];
            m.taken = !f[1].isEmpty();
            if (m.taken) {
                m.seconds = integer(f[1], "seconds");
                m.value = integer(f[2], "value");
                m.text = f[3].toStdString();
                lastSeconds = std::max(lastSeconds, m.seconds);
            }
        } else if (kind == "start") {
            row.startUtcMs = utcMs(f[3]);
        } else if (kind == "end") {
            row.endUtcMs = utcMs(f[3]);
            hasEnd = true;
        } else if (kind == "class") {
            row.degree = integer(f[2], "class");
        } else if (kind == "level") {
            row.level = integer(f[2], "level");
        } else if (kind == "time_control_1") {
            row.timeControl1 = integer(f[2], "time control");
        } else if (kind == "time_control_2") {
            row.timeControl2 = integer(f[2], "time control");
        } else if (kind == "order_code") {
            row.orderCode = block(f[3]);
        } else if (kind == "recipe_code") {
            row.recipeCode = block(f[3]);
        } else if (kind == "batch_state") {
            row.batchState = block(f[3]);
        } else if (kind == "batch_volume") {
            row.batchVolume = block(f[3]);
        } else if (kind == "correction_name" || kind == "correction_factor") {
            const std::int32_t n = integer(f[1], "correction row");
            if (n < 1 || n > std::int32_t(RunCorrectionRows))
                throw BadRecord{"bad correction row " + f[1]};
            HistoryCorrection& c = row.corrections[std::size_t(n - 1)];
            (kind == "correction_name" ? c.name : c.factor) = f[3].toStdString();
        }
        // Other kinds are a later version's: skipped.
    }
    if (!hasEnd)
        row.endUtcMs = row.startUtcMs + std::int64_t{lastSeconds} * 1000;
    return row;
}

}  // namespace

std::vector<RunRow> ReadRecordDirectory(const QString& dir)
{
    std::vector<RunRow> rows;
    const QStringList names = QDir(dir).entryList({"*.csv"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const std::optional<std::string> stem = RecordStemOf(name.toStdString());
        if (!stem)
            continue;
        const QString path = QDir(dir).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw RunsError{"cannot read " + path + ": " + file.errorString()};
        try {
            rows.push_back(readRecord(QString::fromUtf8(file.readAll()), *stem));
        } catch (const BadRecord& e) {
            throw RunsError{path + ": " + e.why};
        }
    }
    return rows;
}

namespace {

// The zone the times are read in. Qt 6.5 names local time as a QTimeZone and 6.8 deprecates the
// Qt::TimeSpec forms; Debian 12's Qt 6.4 has only those.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
QTimeZone readingZone(const Zone& zone)
{
    return zone.utc ? QTimeZone(QTimeZone::UTC) : QTimeZone(QTimeZone::LocalTime);
}
#else
Qt::TimeSpec readingZone(const Zone& zone) { return zone.utc ? Qt::UTC : Qt::LocalTime; }
#endif

}  // namespace

std::int64_t parseFrom(const QString& text, const Zone& zone)
{
    const auto in = readingZone(zone);
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10)
        return day.startOfDay(in).toMSecsSinceEpoch();
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        throw RunsError{"bad date " + text + " (YYYY-MM-DD or YYYY-MM-DDTHH:MM)"};
    // A time without Z or an offset is in the zone the times are shown in.
    if (t.timeSpec() == Qt::LocalTime)
        t = QDateTime(t.date(), t.time(), in);
    return t.toMSecsSinceEpoch();
}

std::int64_t parseTo(const QString& text, const Zone& zone)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10)
        return day.addDays(1).startOfDay(readingZone(zone)).toMSecsSinceEpoch();
    return parseFrom(text, zone);
}

}  // namespace konsivo::runs
