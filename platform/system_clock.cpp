#include "platform/system_clock.h"

#include <sys/time.h>

#include <ctime>

namespace konsivo {

std::uint32_t systemTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The count wraps after 49.7 days, as the 32-bit tick count it stands for does.
    auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
        static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

TimeOfDay systemTimeOfDay()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    // A leap second shows as :60 in some zones' tables; the stamp keeps to 0..59.
    return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
            static_cast<int>(tv.tv_usec / 1000)};
}

}  // namespace konsivo
