#include "platform/clock.h"

#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

namespace konsivo {
namespace {

std::function<std::uint32_t()>& tickSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

std::function<void(int)>& sleeper()
{
    static std::function<void(int)> s;
    return s;
}

std::function<std::int64_t()>& utcNowSource()
{
    static std::function<std::int64_t()> source;
    return source;
}

std::function<TimeOfDay()>& timeOfDaySource()
{
    static std::function<TimeOfDay()> source;
    return source;
}

}  // namespace

std::uint32_t getTickCount()
{
    if (tickSource())
        return tickSource()();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The count wraps after 49.7 days, as the 32-bit tick count it stands for does.
    auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
        static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void sleepMs(int milliseconds)
{
    if (sleeper()) {
        sleeper()(milliseconds);
        return;
    }
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t utcNowMs()
{
    if (utcNowSource())
        return utcNowSource()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void setUtcNowForTesting(std::function<std::int64_t()> source)
{
    utcNowSource() = std::move(source);
}

TimeOfDay localTimeOfDay()
{
    if (timeOfDaySource())
        return timeOfDaySource()();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    // A leap second shows as :60 in some zones' tables; the stamp keeps to 0..59.
    return {local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
            static_cast<int>(tv.tv_usec / 1000)};
}

void setTickSourceForTesting(std::function<std::uint32_t()> source)
{
    tickSource() = std::move(source);
}
void setSleepForTesting(std::function<void(int)> s) { sleeper() = std::move(s); }
void setTimeOfDaySourceForTesting(std::function<TimeOfDay()> source)
{
    timeOfDaySource() = std::move(source);
}

}  // namespace konsivo
