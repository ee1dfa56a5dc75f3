#include "platform/clock.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/system_clock.h"

namespace konsivo {
namespace {

// Returns a reference so that the setter can assign through it; the static is built on first use,
// whatever the start-up order of other files.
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
    return systemTickCount();
}

void sleepMs(int milliseconds)
{
    if (sleeper()) {
        sleeper()(milliseconds);
        return;
    }
    // Zero or a negative wait returns at once, whereas a replacement sleeper is handed those
    // values too.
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
    return systemTimeOfDay();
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
