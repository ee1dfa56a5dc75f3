#include "run/utc_time.h"

#include <cstdio>

namespace konsivo {

std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return std::nullopt;
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

std::int64_t utcMs(std::chrono::system_clock::time_point t)
{
    return std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
}

std::chrono::system_clock::time_point utcTime(std::int64_t utcMs)
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(utcMs));
}

UtcFields utcFields(std::int64_t ms)
{
    using namespace std::chrono;
    const sys_time<milliseconds> t{milliseconds(ms)};
    const auto day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss time{t - day};
    return {int(date.year()),
            unsigned(date.month()),
            unsigned(date.day()),
            int(time.hours().count()),
            int(time.minutes().count()),
            int(time.seconds().count()),
            int(time.subseconds().count())};
}

std::string utcText(std::int64_t ms)
{
    const UtcFields u = utcFields(ms);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", u.year, u.month, u.day,
                  u.hour, u.minute, u.second, u.millisecond);
    return text;
}

std::optional<std::int64_t> parseUtcText(std::string_view text)
{
    using namespace std::chrono;
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' ||
        text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                              std::chrono::day(unsigned(*day))};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    std::size_t at = 19;
    int millisecond = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int scale = 100;
        const std::size_t first = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            millisecond += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first)
            return std::nullopt;
    }
    int offsetMinutes = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const auto oh = digitsAt(text, at + 1, 2);
        const auto om = digitsAt(text, at + 4, 2);
        if (!oh || !om || text[at + 3] != ':' || *oh > 23 || *om > 59)
            return std::nullopt;
        offsetMinutes = (text[at] == '+' ? 1 : -1) * (*oh * 60 + *om);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const sys_days days{date};
    const auto t = days + hours(*hour) + minutes(*minute - offsetMinutes) + seconds(*second) +
        milliseconds(millisecond);
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

}  // namespace konsivo
