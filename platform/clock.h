#pragma once
// The millisecond tick count and the blocking sleep, behind seams so that tests can put the clock
// anywhere (the 32-bit wrap-around included) and count the waits instead of waiting them.

#include <cstdint>
#include <functional>

namespace konsivo {

// CLOCK_MONOTONIC in milliseconds, modulo 2^32.
std::uint32_t getTickCount();
void sleepMs(int milliseconds);

// Tests: replace the tick source or the sleep; an empty function restores the real one.
void setTickSourceForTesting(std::function<std::uint32_t()> source);
void setSleepForTesting(std::function<void(int)> sleeper);

// The wall clock: milliseconds since 1970-01-01 00:00 UTC, for what a run is dated by.
std::int64_t utcNowMs();
// Tests: replace the wall clock; an empty function restores the real one.
void setUtcNowForTesting(std::function<std::int64_t()> source);

// The local time of day, for the log's time stamps.
struct TimeOfDay {
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};
TimeOfDay localTimeOfDay();
// Tests: replace the time-of-day source; an empty function restores the real one.
void setTimeOfDaySourceForTesting(std::function<TimeOfDay()> source);

}  // namespace konsivo
