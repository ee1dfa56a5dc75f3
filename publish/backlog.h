#pragma once
// What the publisher sends and where its runs wait. The runs wait in the history database, not in
// memory: the publisher takes a few of the oldest at a time and marks each published once the
// broker has acknowledged it, so the backlog survives a broker that is away for days and a
// restart of the program, and the heap holds only the runs in flight.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_parts.h"

namespace konsivo {

enum class PublishMarkKind { T1, T2, T3 };
inline constexpr std::size_t PublishMarkKinds = 3;

// A mark as it is taken.
struct PublishMark {
    PublishMarkKind kind = PublishMarkKind::T1;
    std::string text;  // Windows-1252, as the plant got it
    std::int32_t value = 0;
    std::int32_t seconds = 0;
    std::int64_t runStartUtcMs = 0;  // the run's start: its id
    std::int64_t timeUtcMs = 0;
};

// The state shown, once a second.
struct PublishState {
    std::int32_t value = 0;
    bool mixerOn = false;
    std::int32_t degree = 0;  // as read: 1..4 a class, 0 idle, 128 run ended, 255 read failed
    std::int64_t timeUtcMs = 0;
};

// A run's batch record as the history database keeps it; texts in UTF-8.
struct PublishRun {
    std::int64_t historyId = 0;  // the database row: the backlog's key
    std::int64_t startUtcMs = 0;
    std::int64_t endUtcMs = 0;
    std::int32_t degree = 0;
    std::int32_t level = 0;
    std::int32_t timeControl1 = 0;
    std::int32_t timeControl2 = 0;
    std::string orderCode, recipeCode, batchState, batchVolume;
    std::vector<HistoryCorrection> corrections;
    std::array<HistoryMark, PublishMarkKinds> marks;  // T1, T2, T3
    std::vector<std::int32_t> curve;  // the curve's values, one a point, 250 ms apart
    friend bool operator==(const PublishRun&, const PublishRun&) = default;
};

// The runs the broker has not acknowledged. Called from the publisher's thread only; a call may
// throw std::exception (a locked or damaged database), which the publisher logs and retries later.
class RunBacklog {
public:
    virtual ~RunBacklog() = default;
    // The oldest unacknowledged runs, oldest first, at most limit.
    virtual std::vector<PublishRun> unpublished(std::size_t limit) = 0;
    // The broker has acknowledged sent. A run changed since it was taken (a late mark) stays in
    // the backlog, so that its new form is sent too.
    virtual void markPublished(const PublishRun& sent) = 0;
};

}  // namespace konsivo
