#pragma once
// The messages' JSON (UTF-8, compact), every one with "schema": PublishSchemaVersion; the README
// describes each field. Times are UTC in ISO 8601 with milliseconds ("2026-12-22T14:00:10.250Z").
// A run's id is its start time: the marks carry it while the run is measured, its run message
// carries the same, and a message sent twice carries the same id.

#include <cstdint>
#include <string>

#include "publish/backlog.h"

namespace konsivo {

// 3: the marks by name, in the order a run takes them ("timeMark1", "timeMark2", "endMark", in
// place of the plant variables' "T1", "T3", "T2"), a time mark with "afterEnd". 2: a run message
// is the run's one JSON form (run/run_json.h): "points" ([seconds, value]) in place of "curve",
// and "record". 1: the first layout.
inline constexpr int PublishSchemaVersion = 3;

inline constexpr const char* MarkTopic = "mark";
inline constexpr const char* RunTopic = "run";
inline constexpr const char* StateTopic = "state";

std::string markMessage(const PublishMark& mark);
std::string runMessage(const MeasurementRun& run);
// "online" with what the display shows.
std::string stateMessage(const PublishState& state);
// "online" before the first state is known (right after a connection).
std::string onlineMessage(std::int64_t timeUtcMs);
// The last will and the orderly goodbye; the will carries no time, as the broker sends it when it
// finds the connection gone.
std::string offlineMessage();

}  // namespace konsivo
