/*
 * Turns marks, runs and states into the JSON texts for the broker. Each message builder starts
 * from withSchema, fills in its fields and hands the object to text(), which serialises it
 * compactly. Strings pass through utf8(); only a mark's text arrives as Windows-1252 and is
 * converted first. QJsonObject keeps its keys sorted, so the order of the assignments does not
 * show in the output.
 */
#include "publish/messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "platform/cp1252.h"
#include "records/run_record.h"

namespace konsivo {

namespace {

constexpr const char* StatusOnline = "online";
constexpr const char* StatusOffline = "offline";

// Malformed UTF-8 turns into replacement characters here instead of failing, so a damaged text
// does not stop the message.
QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonObject withSchema()
{
    QJsonObject o;
    o["schema"] = PublishSchemaVersion;
    return o;
}

std::string text(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// A class while a run is measured; none for idle, the end signal or a failed read.
QJsonValue classOf(std::int32_t degree)
{
    if (degree >= 1 && degree <= 4)
        return degree;
    return QJsonValue::Null;
}

}  // namespace

std::string UtcTimeText(std::int64_t utcMs) { return RecordUtcText(RecordUtcTime(utcMs)); }

const char* MarkKindName(PublishMarkKind kind)
{
    switch (kind) {
    case PublishMarkKind::T1: return "T1";
    case PublishMarkKind::T2: return "T2";
    case PublishMarkKind::T3: return "T3";
    }
    return "T1";
}

std::string MarkMessage(const PublishMark& mark)
{
    QJsonObject o = withSchema();
    o["kind"] = MarkKindName(mark.kind);
    o["text"] = utf8(windows1252ToUtf8(mark.text));
    o["value"] = mark.value;
    o["seconds"] = mark.seconds;
    o["runId"] = utf8(UtcTimeText(mark.runStartUtcMs));
    o["time"] = utf8(UtcTimeText(mark.timeUtcMs));
    return text(o);
}

std::string RunMessage(const PublishRun& run)
{
    QJsonObject o = withSchema();
    o["runId"] = utf8(UtcTimeText(run.startUtcMs));
    // The cast picks the qint64 constructor of QJsonValue: where std::int64_t is long, it matches
    // none of the numeric overloads exactly and the call would be ambiguous.
    o["historyId"] = static_cast<qint64>(run.historyId);
    o["start"] = utf8(UtcTimeText(run.startUtcMs));
    o["end"] = utf8(UtcTimeText(run.endUtcMs));
    // The stored number goes out as it is, unlike in StateMessage, where classOf turns a value
    // outside 1..4 into null.
    o["class"] = run.degree;
    o["level"] = run.level;
    o["timeControl1"] = run.timeControl1;
    o["timeControl2"] = run.timeControl2;
    o["orderCode"] = utf8(run.orderCode);
    o["recipeCode"] = utf8(run.recipeCode);
    o["batchState"] = utf8(run.batchState);
    o["batchVolume"] = utf8(run.batchVolume);
    QJsonArray corrections;
    for (const HistoryCorrection& c : run.corrections)
        corrections.append(QJsonObject{{"name", utf8(c.name)}, {"factor", utf8(c.factor)}});
    o["corrections"] = corrections;
    QJsonObject marks;
    // The index doubles as the enum value, so marks[0] must be T1, marks[1] T2 and marks[2] T3. A
    // mark not taken is written as null, which keeps all three keys present in every run message.
    for (std::size_t i = 0; i < PublishMarkKinds; ++i) {
        const HistoryMark& m = run.marks[i];
        const char* kind = MarkKindName(static_cast<PublishMarkKind>(i));
        if (!m.taken) {
            marks[kind] = QJsonValue::Null;
            continue;
        }
        marks[kind] =
            QJsonObject{{"text", utf8(m.text)}, {"value", m.value}, {"seconds", m.seconds}};
    }
    o["marks"] = marks;
    QJsonArray curve;
    for (std::int32_t v : run.curve)
        curve.append(v);
    o["curve"] = curve;
    return text(o);
}

std::string StateMessage(const PublishState& state)
{
    QJsonObject o = withSchema();
    o["status"] = StatusOnline;
    o["time"] = utf8(UtcTimeText(state.timeUtcMs));
    o["value"] = state.value;
    o["mixer"] = state.mixerOn ? "on" : "off";
    o["class"] = classOf(state.degree);
    return text(o);
}

std::string OnlineMessage(std::int64_t timeUtcMs)
{
    QJsonObject o = withSchema();
    // Same status as StateMessage but without value, mixer and class, so a reader cannot count on
    // those keys when it sees "online".
    o["status"] = StatusOnline;
    o["time"] = utf8(UtcTimeText(timeUtcMs));
    return text(o);
}

std::string OfflineMessage()
{
    QJsonObject o = withSchema();
    o["status"] = StatusOffline;
    return text(o);
}

}  // namespace konsivo
