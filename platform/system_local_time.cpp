#include <ctime>

#include "platform/local_time.h"

namespace konsivo {

int systemUtcOffsetSeconds(std::int64_t utcMs)
{
    const std::int64_t seconds = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
    const std::time_t t = static_cast<std::time_t>(seconds);
    // TZ read anew, as the C library's localtime does (localtime_r need not).
    ::tzset();
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr)
        return 0;
    return static_cast<int>(local.tm_gmtoff);
}

}  // namespace konsivo
