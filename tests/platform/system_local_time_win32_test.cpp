// The system's zone on Windows, the one of its settings (under Wine the host's TZ): its offset now
// is the bias GetTimeZoneInformation tells for the part of the year the zone is in.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/local_time.h"

namespace konsivo {
namespace {

TEST(LocalTime, TheSystemsZoneIsItsSettings)
{
    TIME_ZONE_INFORMATION zone{};
    const DWORD part = ::GetTimeZoneInformation(&zone);
    ASSERT_NE(part, TIME_ZONE_ID_INVALID);
    const LONG bias = zone.Bias +
        (part == TIME_ZONE_ID_DAYLIGHT       ? zone.DaylightBias
             : part == TIME_ZONE_ID_STANDARD ? zone.StandardBias
                                             : 0);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    EXPECT_EQ(systemUtcOffsetSeconds(now), -bias * 60);
    // A reading of now's local clock stands for now, to the second.
    const std::int64_t reading =
        now / 1000 * 1000 + std::int64_t{systemUtcOffsetSeconds(now)} * 1000;
    const std::vector<std::int64_t> instants = instantsOfLocalTime(reading);
    EXPECT_NE(std::find(instants.begin(), instants.end(), now / 1000 * 1000), instants.end());
}

}  // namespace
}  // namespace konsivo
