#pragma once
// Local time: the system's offset from UTC at an instant, and the instants a reading of the local
// clock stands for. Instants are milliseconds since 1970-01-01 00:00 UTC; a local reading is the
// wall clock's date and time counted the same way, as if it were UTC (reading = instant + offset).

#include <cstdint>
#include <vector>

namespace konsivo {

// The offset of the system's local time from UTC at the instant utcMs, in seconds east of
// Greenwich (3600 for Central European Time in winter, 7200 in summer). On Linux the C library's
// zone (TZ, else /etc/localtime) with its whole history; on Windows the zone of the system's
// settings with its daylight-saving rules year by year (system_local_time_win32.cpp).
int systemUtcOffsetSeconds(std::int64_t utcMs);

// A zone as its offset at each instant: the system's, or a test's own.
using UtcOffsetAt = int (*)(std::int64_t utcMs);

// The instants at which the local clock reads localMs, earlier first: one; none where the clock
// jumps over it (the start of daylight-saving time); two where it passes it twice (the end).
std::vector<std::int64_t> instantsOfLocalTime(std::int64_t localMs,
                                              UtcOffsetAt offsetAt = systemUtcOffsetSeconds);

// The first instant at which the local clock reads localMs or later: the earlier of localMs's own
// instants, or, where the clock jumps over localMs, the instant of the jump. What a day's start is
// when its midnight does not exist.
std::int64_t firstInstantFrom(std::int64_t localMs, UtcOffsetAt offsetAt = systemUtcOffsetSeconds);

}  // namespace konsivo
