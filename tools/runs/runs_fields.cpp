/*
 * Turns one stored run into what the commands print: lists of text for tables and CSV, or a JSON
 * object. Column names and values come from separate functions joined only by position, so a field
 * added to one must go into its partner at the same place. runJson names its fields itself and
 * keeps numbers as numbers. Batch fields pass through BatchText in every form of output, and
 * csvLine does the quoting last, so the value functions return plain text.
 */
#include "tools/runs/runs_fields.h"

#include <QJsonArray>

#include "records/batch_block.h"
#include "records/run_record.h"

namespace konsivo::runs {

namespace {

// Indexed like a run's marks, and used both for the CSV column names and for the JSON keys.
const char* const MarkNames[RunMarkCount] = {"t1", "t2", "t3"};

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString batch(const std::string& block) { return text(BatchText(block)); }

QString number(std::int64_t n) { return QString::number(n); }

}  // namespace

QString utcText(std::int64_t utcMs)
{
    return QString::fromStdString(RecordUtcText(RecordUtcTime(utcMs)));
}

QStringList listColumns()
{
    return {"run",         "start_utc",    "class", "order_code", "recipe_code",
            "batch_state", "batch_volume", "t1",    "t2",         "t3"};
}

QStringList listValues(const RunRow& row)
{
    QStringList v{number(row.runId),     utcText(row.startUtcMs), number(row.degree),
                  batch(row.orderCode),  batch(row.recipeCode),   batch(row.batchState),
                  batch(row.batchVolume)};
    // Every mark adds its text, taken or not, so the row keeps one cell for each of the three last
    // columns.
    for (const HistoryMark& m : row.marks)
        v << text(m.text);
    return v;
}

QStringList exportColumns()
{
    QStringList c{"run",         "start_utc",      "end_utc",        "class",
                  "level",       "time_control_1", "time_control_2", "order_code",
                  "recipe_code", "batch_state",    "batch_volume"};
    // Three columns a mark, in the order exportValues fills them: t1_seconds, t1_value, t1, then
    // the same for t2 and t3.
    for (const char* m : MarkNames)
        c << QString("%1_seconds").arg(m) << QString("%1_value").arg(m) << m;
    for (std::size_t i = 1; i <= RunCorrectionRows; ++i)
        c << QString("correction_%1_name").arg(i) << QString("correction_%1_factor").arg(i);
    c << "points"
      << "record";
    return c;
}

QStringList exportValues(const RunRow& row)
{
    QStringList v{number(row.runId),        utcText(row.startUtcMs), utcText(row.endUtcMs),
                  number(row.degree),       number(row.level),       number(row.timeControl1),
                  number(row.timeControl2), batch(row.orderCode),    batch(row.recipeCode),
                  batch(row.batchState),    batch(row.batchVolume)};
    for (const HistoryMark& m : row.marks) {
        // A mark that was not taken still fills its three cells with blanks; otherwise all later
        // values would slide under the wrong headings.
        if (m.taken)
            v << number(m.seconds) << number(m.value) << text(m.text);
        else
            v << ""
              << ""
              << "";
    }
    for (const HistoryCorrection& c : row.corrections)
        v << text(c.name) << text(c.factor);
    // The curve itself does not fit a flat row, so only its number of points is given.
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
    o["order_code"] = batch(row.orderCode);
    o["recipe_code"] = batch(row.recipeCode);
    o["batch_state"] = batch(row.batchState);
    o["batch_volume"] = batch(row.batchVolume);
    for (std::size_t i = 0; i < RunMarkCount; ++i) {
        const HistoryMark& m = row.marks[i];
        if (!m.taken) {
            // The key stays present as null, so a reader can tell a mark that was not taken from
            // one with the value 0.
            o[MarkNames[i]] = QJsonValue::Null;
            continue;
        }
        o[MarkNames[i]] =
            QJsonObject{{"seconds", m.seconds}, {"value", m.value}, {"text", text(m.text)}};
    }
    QJsonArray corrections;
    for (const HistoryCorrection& c : row.corrections)
        corrections.append(QJsonObject{{"name", text(c.name)}, {"factor", text(c.factor)}});
    o["corrections"] = corrections;
    QJsonArray points;
    // Each point becomes a pair, seconds first: [12, 80].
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
            // Inner quotes are doubled before the outer ones are added, or the outer ones would be
            // doubled too. The field a"b,c comes out as "a""b,c".
            f.replace("\"", "\"\"");
            f = '"' + f + '"';
        }
        line += f;
    }
    return line + '\n';
}

}  // namespace konsivo::runs
