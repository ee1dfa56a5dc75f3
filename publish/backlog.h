#pragma once
// What the publisher sends and where its runs wait. The runs wait in the history database, not in
// memory: the publisher takes a few of the oldest at a time and marks each published once the
// broker has acknowledged it, so the backlog survives a broker that is away for days and a
// restart of the program, and the heap holds only the runs in flight.

#include <cstdint>
#include <string>
#include <vector>

#include "run/run.h"

namespace konsivo {

// A mark as it is taken.
struct PublishMark {
    RunMarkKind kind = RunMarkKind::T1;
    std::string text;  // UTF-8, the text the plant got
    std::int32_t value = 0;
    std::int32_t seconds = 0;
    std::int64_t runStartUtcMs = 0;  // the run's start: its id
    std::int64_t timeUtcMs = 0;
    bool afterEnd = false;  // a time mark taken after the run's end mark (markAfterEnd)
};

// The state shown, once a second.
struct PublishState {
    std::int32_t value = 0;
    bool mixerOn = false;
    std::int32_t degree = 0;  // as read: 1..4 a class, 0 idle, 128 run ended, 255 read failed
    std::int64_t timeUtcMs = 0;
};

// The runs the broker has not acknowledged. Called from the publisher's thread only; a call may
// throw std::exception (a locked or damaged database), which the publisher logs and retries later.
class RunBacklog {
public:
    virtual ~RunBacklog() = default;
    // The oldest unacknowledged runs, oldest first, at most limit.
    virtual std::vector<MeasurementRun> unpublished(std::size_t limit) = 0;
    // The broker has acknowledged sent. A run changed since it was taken (a late mark) stays in
    // the backlog, so that its new form is sent too.
    virtual void markPublished(const MeasurementRun& sent) = 0;
    // What the backlog put aside since the last call, one line each (a run that cannot be read,
    // which then holds up no other): for the publisher to log.
    virtual std::vector<std::string> takeNotes() { return {}; }
};

}  // namespace konsivo
