#include "publish/messages.h"

#include <optional>

#include "run/run_json.h"
#include "run/utc_time.h"

namespace konsivo {

namespace {

constexpr const char* StatusOnline = "online";
constexpr const char* StatusOffline = "offline";

// A message: its members after "schema", in the order the README shows them.
template <typename Members> std::string message(Members members)
{
    std::string out = "{";
    JsonMembers o(out);
    o.number("schema", PublishSchemaVersion);
    members(o);
    out += '}';
    return out;
}

// A class while a run is measured; none for idle, the end signal or a failed read.
std::optional<std::int32_t> classOf(std::int32_t degree)
{
    if (degree >= 1 && degree <= 4)
        return degree;
    return std::nullopt;
}

}  // namespace

std::string markMessage(const PublishMark& mark)
{
    return message([&](JsonMembers& o) {
        o.text("kind", markJsonKey(mark.kind));
        o.text("text", mark.text);
        o.number("value", mark.value);
        o.number("seconds", mark.seconds);
        if (isTimeMark(mark.kind))
            o.boolean("afterEnd", mark.afterEnd);
        o.text("runId", utcText(mark.runStartUtcMs));
        o.text("time", utcText(mark.timeUtcMs));
    });
}

std::string runMessage(const MeasurementRun& run)
{
    return runJson(run, {PublishSchemaVersion, true});
}

std::string stateMessage(const PublishState& state)
{
    return message([&](JsonMembers& o) {
        o.text("status", StatusOnline);
        o.text("time", utcText(state.timeUtcMs));
        o.number("value", state.value);
        o.text("mixer", state.mixerOn ? "on" : "off");
        o.number("class", classOf(state.degree));
    });
}

std::string onlineMessage(std::int64_t timeUtcMs)
{
    return message([&](JsonMembers& o) {
        o.text("status", StatusOnline);
        o.text("time", utcText(timeUtcMs));
    });
}

std::string offlineMessage()
{
    return message([](JsonMembers& o) { o.text("status", StatusOffline); });
}

}  // namespace konsivo
