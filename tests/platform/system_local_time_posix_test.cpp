// The system's zone on Linux: the C library's, of TZ, with its history.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/local_time.h"

namespace konsivo {
namespace {

constexpr std::int64_t SpringUtc = 1774746000000LL;  // 2026-03-29 01:00 UTC, CET to CEST
constexpr std::int64_t AutumnUtc = 1792890000000LL;  // 2026-10-25 01:00 UTC, CEST to CET

// Berlin kept no summer time in 1975.
TEST(LocalTime, TheSystemsZoneIsTz)
{
    const char* before = std::getenv("TZ");
    const std::string kept = before ? before : "";
    struct Case {
        const char* tz;
        std::int64_t utcMs;
        int offset;
    };
    const Case cases[] = {
        {"Europe/Berlin", SpringUtc - 1, 3600},
        {"Europe/Berlin", SpringUtc, 7200},
        {"Europe/Berlin", 170'900'000'000LL, 3600},  // 1975-06-01
        {"Asia/Kolkata", SpringUtc, 19800},
        {"America/St_Johns", AutumnUtc, -9000},
        {"UTC", SpringUtc, 0},
    };
    for (const Case& c : cases) {
        ::setenv("TZ", c.tz, 1);
        EXPECT_EQ(systemUtcOffsetSeconds(c.utcMs), c.offset) << c.tz << " at " << c.utcMs;
    }
    ::setenv("TZ", "Europe/Berlin", 1);
    EXPECT_TRUE(instantsOfLocalTime(SpringUtc + 3'600'000).empty())
        << "the system's zone by default";
    if (before)
        ::setenv("TZ", kept.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace konsivo
