#include "platform/clock.h"

#include <windows.h>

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
    // The system's own count, which wraps after 49.7 days.
    return ::GetTickCount();
}

void sleepMs(int milliseconds)
{
    if (sleeper()) {
        sleeper()(milliseconds);
        return;
    }
    if (milliseconds > 0)
        ::Sleep(DWORD(milliseconds));
}

TimeOfDay localTimeOfDay()
{
    if (timeOfDaySource())
        return timeOfDaySource()();
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wHour, t.wMinute, t.wSecond > 59 ? 59 : t.wSecond, t.wMilliseconds};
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
