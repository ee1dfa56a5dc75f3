// Run records of data/runs/ back into runs (run/run_csv.h reads either format version), and the
// dates of the options.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <variant>

#include "run/record_name.h"
#include "run/run_csv.h"
#include "tools/runs/runs_cli.h"

namespace konsivo::runs {

std::vector<MeasurementRun> readRecordDirectory(const QString& dir)
{
    std::vector<MeasurementRun> rows;
    const QStringList names = QDir(dir).entryList({"*.csv"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const std::optional<std::string> stem = recordStemOf(name.toStdString());
        if (!stem)
            continue;
        const QString path = QDir(dir).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw RunsError{"cannot read " + path + ": " + file.errorString()};
        const QByteArray bytes = file.readAll();
        std::variant<MeasurementRun, std::string> read =
            readRunCsv(std::string_view(bytes.constData(), std::size_t(bytes.size())), *stem);
        if (const std::string* why = std::get_if<std::string>(&read))
            throw RunsError{path + ": " + QString::fromStdString(*why)};
        rows.push_back(std::move(std::get<MeasurementRun>(read)));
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
