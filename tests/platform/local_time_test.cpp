// Local readings back to instants over a zone of the test's own (Central European Time of 2026,
// and a zone whose clock skips midnight), so that the cases hold on every system; then the
// system's zone itself in system_local_time_posix_test.cpp and
// system_local_time_win32_test.cpp.

#include "platform/local_time.h"

#include <gtest/gtest.h>

namespace konsivo {
namespace {

constexpr std::int64_t Hour = 3'600'000;
constexpr std::int64_t Minute = 60'000;
// 2026-03-29 01:00 UTC: 02:00 CET becomes 03:00 CEST; 2026-10-25 01:00 UTC: 03:00 CEST becomes
// 02:00 CET.
constexpr std::int64_t SpringUtc = 1774746000000LL;
constexpr std::int64_t AutumnUtc = 1792890000000LL;

int centralEurope(std::int64_t utcMs)
{
    return utcMs >= SpringUtc && utcMs < AutumnUtc ? 7200 : 3600;
}

// A zone that moves from −04:00 to −03:00 at its midnight (as Chile's did): 2026-09-06 00:00
// local, 04:00 UTC, reads 01:00.
constexpr std::int64_t MidnightJumpUtc = 1788667200000LL;
int midnightJump(std::int64_t utcMs) { return utcMs >= MidnightJumpUtc ? -3 * 3600 : -4 * 3600; }

TEST(LocalTime, ReadingsGiveTheirInstants)
{
    struct Case {
        const char* note;
        std::int64_t reading;  // the local clock, read as if UTC
        std::vector<std::int64_t> instants;
    };
    const std::int64_t springReading = SpringUtc + Hour;  // 02:00 local
    const std::int64_t autumnReading = AutumnUtc + Hour;  // 02:00 local (the second time)
    const Case cases[] = {
        {"winter", SpringUtc - 5 * Hour, {SpringUtc - 6 * Hour}},
        {"summer", SpringUtc + 30 * Hour, {SpringUtc + 28 * Hour}},
        {"the last reading before the jump", springReading - 1, {SpringUtc - 1}},
        {"02:00 is skipped", springReading, {}},
        {"02:30 is skipped", springReading + 30 * Minute, {}},
        {"03:00 is the jump's", springReading + Hour, {SpringUtc}},
        {"02:30 comes twice",
         autumnReading + 30 * Minute,
         {AutumnUtc - 30 * Minute, AutumnUtc + 30 * Minute}},
        {"02:00 comes twice", autumnReading, {AutumnUtc - Hour, AutumnUtc}},
        {"03:00 once more", autumnReading + Hour, {AutumnUtc + Hour}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instantsOfLocalTime(c.reading, centralEurope), c.instants) << c.note;
}

TEST(LocalTime, TheFirstInstantFromAReadingSkippedIsTheJump)
{
    struct Case {
        const char* note;
        UtcOffsetAt zone;
        std::int64_t reading;
        std::int64_t first;
    };
    const Case cases[] = {
        {"an ordinary reading", centralEurope, SpringUtc - 5 * Hour, SpringUtc - 6 * Hour},
        {"in the skipped hour", centralEurope, SpringUtc + Hour + 30 * Minute, SpringUtc},
        {"a reading passed twice: the first", centralEurope, AutumnUtc + Hour + 30 * Minute,
         AutumnUtc - 30 * Minute},
        // The day's start when its midnight does not exist: 01:00, at the jump.
        {"a skipped midnight", midnightJump, MidnightJumpUtc - 4 * Hour, MidnightJumpUtc},
        {"the minute before it", midnightJump, MidnightJumpUtc - 4 * Hour - Minute,
         MidnightJumpUtc - Minute},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstInstantFrom(c.reading, c.zone), c.first) << c.note;
}

}  // namespace
}  // namespace konsivo
