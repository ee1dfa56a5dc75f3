#include "publish/messages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "run/run_json.h"
#include "run/utc_time.h"

namespace konsivo {

namespace {

constexpr const char* StatusOnline = "online";
constexpr const char* StatusOffline = "offline";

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

std::string markMessage(const PublishMark& mark)
{
    QJsonObject o = withSchema();
    o["kind"] = markName(mark.kind);
    o["text"] = utf8(mark.text);
    o["value"] = mark.value;
    o["seconds"] = mark.seconds;
    o["runId"] = utf8(utcText(mark.runStartUtcMs));
    o["time"] = utf8(utcText(mark.timeUtcMs));
    return text(o);
}

std::string runMessage(const MeasurementRun& run)
{
    return runJson(run, {PublishSchemaVersion, true});
}

std::string stateMessage(const PublishState& state)
{
    QJsonObject o = withSchema();
    o["status"] = StatusOnline;
    o["time"] = utf8(utcText(state.timeUtcMs));
    o["value"] = state.value;
    o["mixer"] = state.mixerOn ? "on" : "off";
    o["class"] = classOf(state.degree);
    return text(o);
}

std::string onlineMessage(std::int64_t timeUtcMs)
{
    QJsonObject o = withSchema();
    o["status"] = StatusOnline;
    o["time"] = utf8(utcText(timeUtcMs));
    return text(o);
}

std::string offlineMessage()
{
    QJsonObject o = withSchema();
    o["status"] = StatusOffline;
    return text(o);
}

}  // namespace konsivo
