#include <windows.h>

#include "platform/system_clock.h"

namespace konsivo {

// The system's own count, which wraps after 49.7 days.
std::uint32_t systemTickCount() { return ::GetTickCount(); }

TimeOfDay systemTimeOfDay()
{
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wHour, t.wMinute, t.wSecond > 59 ? 59 : t.wSecond, t.wMilliseconds};
}

}  // namespace konsivo
