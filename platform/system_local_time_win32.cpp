#include <windows.h>

#include <algorithm>
#include <map>

#include "platform/local_time.h"

namespace konsivo {

namespace {

// FILETIME counts 100 ns from 1601-01-01; SYSTEMTIME reaches to the year 30827.
constexpr std::int64_t EpochFrom1601Ms = 11'644'473'600'000LL;
constexpr std::int64_t LastMs = 910'692'730'085'477LL;  // 30827-12-31, well inside SYSTEMTIME

FILETIME fileTimeOf(std::int64_t utcMs)
{
    const auto ticks = static_cast<std::uint64_t>(utcMs + EpochFrom1601Ms) * 10'000u;
    return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::int64_t ticksOf(const FILETIME& t)
{
    return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

}  // namespace

// The zone of the system's settings (Control Panel; under Wine the host's, TZ included), read
// once: a command runs for seconds. Its rules of the instant's year where the system keeps them
// year by year (Windows 7's dynamic daylight-saving time).
int systemUtcOffsetSeconds(std::int64_t utcMs)
{
    static DYNAMIC_TIME_ZONE_INFORMATION zone = [] {
        DYNAMIC_TIME_ZONE_INFORMATION z{};
        ::GetDynamicTimeZoneInformation(&z);
        return z;
    }();
    static std::map<WORD, TIME_ZONE_INFORMATION> years;
    // Whole seconds, as the instants before 1601 and after 30827 take the nearest one's offset.
    const std::int64_t ms = std::clamp<std::int64_t>(utcMs, -EpochFrom1601Ms, LastMs) / 1000 * 1000;
    const FILETIME utcFile = fileTimeOf(ms);
    SYSTEMTIME utc{}, local{};
    FILETIME localFile{};
    if (!::FileTimeToSystemTime(&utcFile, &utc))
        return 0;
    auto [year, isNew] = years.try_emplace(utc.wYear);
    if (isNew && !::GetTimeZoneInformationForYear(utc.wYear, &zone, &year->second))
        ::GetTimeZoneInformation(&year->second);
    if (!::SystemTimeToTzSpecificLocalTime(&year->second, &utc, &local) ||
        !::SystemTimeToFileTime(&local, &localFile))
        return 0;
    return static_cast<int>((ticksOf(localFile) - ticksOf(utcFile)) / 10'000'000);
}

}  // namespace konsivo
