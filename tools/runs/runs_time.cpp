// The times konsivo-runs shows and the dates of its options, in the zone asked for: the system's
// local time (platform/local_time.h) or UTC.

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/local_time.h"
#include "run/utc_time.h"
#include "tools/runs/runs_cli.h"
#include "tools/runs/runs_fields.h"

namespace konsivo::runs {

namespace {

constexpr std::int64_t HourMs = 3'600'000;
constexpr std::int64_t DayMs = 24 * HourMs;

// The clock's reading in the zone at ms, as fields.
UtcFields readingOf(const Zone& zone, std::int64_t ms)
{
    return utcFields(ms + std::int64_t{zone.offsetSeconds(ms)} * 1000);
}

std::string layout(const char* format, const UtcFields& f)
{
    char text[64];
    std::snprintf(text, sizeof text, format, f.year, f.month, f.day, f.hour, f.minute, f.second,
                  f.millisecond);
    return text;
}

// A day of the text's first ten characters, YYYY-MM-DD, as the milliseconds of its midnight.
std::optional<std::int64_t> dayOf(std::string_view text)
{
    using namespace std::chrono;
    const auto y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
    if (!y || !m || !d || text[4] != '-' || text[7] != '-' || *y == 0)
        return std::nullopt;
    const year_month_day date{year(*y), month(unsigned(*m)), day(unsigned(*d))};
    if (!date.ok())
        return std::nullopt;
    return duration_cast<milliseconds>(sys_days(date).time_since_epoch()).count();
}

// What a date and time says: its reading of the clock, and the offset it names, if it names one.
struct DateTime {
    std::int64_t readingMs = 0;
    std::optional<int> offsetSeconds;
};

// ISO 8601's extended form: YYYY-MM-DD, "T" (or "t" or a blank), HH, HH:MM or HH:MM:SS, the last
// with an optional fraction ("." or ","; to the nearest millisecond), 24:00 for the day's end;
// then nothing, "Z" or an offset +HH:MM, +HHMM or +HH.
std::optional<DateTime> parseDateTime(std::string_view text)
{
    const std::optional<std::int64_t> day = dayOf(text);
    if (!day || text.size() < 13 || (text[10] != 'T' && text[10] != 't' && text[10] != ' '))
        return std::nullopt;
    std::size_t at = 11;
    const std::int64_t units[] = {HourMs, 60'000, 1000};
    int fields[3] = {0, 0, 0};
    std::size_t count = 0;
    for (; count < 3; ++count) {
        if (count > 0 && (at >= text.size() || text[at] != ':'))
            break;
        const std::optional<int> n = digitsAt(text, at + (count > 0 ? 1 : 0), 2);
        if (!n)
            return std::nullopt;
        fields[count] = *n;
        at += count > 0 ? 3 : 2;
    }
    // The fraction of the last field given, rounded to the millisecond.
    std::int64_t fractionMs = 0;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        const std::size_t first = at;
        std::int64_t numerator = 0, denominator = 1;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            if (at - first < 11) {
                numerator = numerator * 10 + (text[at] - '0');
                denominator *= 10;
            }
        if (at == first)
            return std::nullopt;
        fractionMs = (2 * numerator * units[count - 1] + denominator) / (2 * denominator);
    }
    const int hour = fields[0], minute = fields[1], second = fields[2];
    if (hour > 24 || minute > 59 || second > 59 ||
        (hour == 24 && (minute != 0 || second != 0 || fractionMs != 0)))
        return std::nullopt;
    DateTime t;
    t.readingMs = *day + hour * HourMs + minute * units[1] + second * units[2] + fractionMs;
    if (at == text.size())
        return t;
    if ((text[at] == 'Z' || text[at] == 'z') && at + 1 == text.size()) {
        t.offsetSeconds = 0;
        return t;
    }
    if (text[at] != '+' && text[at] != '-')
        return std::nullopt;
    const int sign = text[at] == '+' ? 1 : -1;
    const std::string_view offset = text.substr(at + 1);
    std::optional<int> oh = digitsAt(offset, 0, 2), om = 0;
    if (offset.size() == 5 && offset[2] == ':')
        om = digitsAt(offset, 3, 2);
    else if (offset.size() == 4)
        om = digitsAt(offset, 2, 2);
    else if (offset.size() != 2)
        return std::nullopt;
    if (!oh || !om || *oh > 23 || *om > 59)
        return std::nullopt;
    t.offsetSeconds = sign * (*oh * 3600 + *om * 60);
    return t;
}

RunsError badDate(const std::string& text)
{
    return RunsError{"bad date " + text + " (YYYY-MM-DD or YYYY-MM-DDTHH:MM)"};
}

// The first instant of the day whose midnight is dayMs, in the zone.
std::int64_t startOfDay(std::int64_t dayMs, const Zone& zone)
{
    return zone.utc ? dayMs : firstInstantFrom(dayMs);
}

}  // namespace

int Zone::offsetSeconds(std::int64_t ms) const { return utc ? 0 : systemUtcOffsetSeconds(ms); }

std::string Zone::text(std::int64_t ms, bool millis) const
{
    const int offset = offsetSeconds(ms);
    const UtcFields f = utcFields(ms + std::int64_t{offset} * 1000);
    // ISO 8601's four-digit years only.
    if (f.year < 0 || f.year > 9999)
        return {};
    std::string out =
        layout(millis ? "%04d-%02u-%02uT%02d:%02d:%02d.%03d" : "%04d-%02u-%02uT%02d:%02d:%02d", f);
    if (offset == 0)
        return out + 'Z';
    // An offset of seconds (a zone's old local mean time) is written to its minute.
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return out + zone;
}

std::string Zone::sheetText(std::int64_t ms) const
{
    return layout("%04d-%02u-%02u %02d:%02d:%02d", readingOf(*this, ms));
}

std::string Zone::minuteText(std::int64_t ms) const
{
    return layout("%04d-%02u-%02u %02d:%02d", readingOf(*this, ms));
}

std::string Zone::dayText(std::int64_t ms) const
{
    return layout("%04d-%02u-%02u", readingOf(*this, ms));
}

std::int64_t parseFrom(const std::string& text, const Zone& zone)
{
    if (text.size() == 10)
        if (const std::optional<std::int64_t> day = dayOf(text))
            return startOfDay(*day, zone);
    const std::optional<DateTime> t = parseDateTime(text);
    if (!t)
        throw badDate(text);
    if (t->offsetSeconds)
        return t->readingMs - std::int64_t{*t->offsetSeconds} * 1000;
    if (zone.utc)
        return t->readingMs;
    // A time without Z or an offset is in the zone the times are shown in: one the clock skips is
    // none; one it passes twice is the later, in standard time.
    const std::vector<std::int64_t> instants = instantsOfLocalTime(t->readingMs);
    if (instants.empty())
        throw badDate(text);
    return instants.back();
}

std::int64_t parseTo(const std::string& text, const Zone& zone)
{
    if (text.size() == 10)
        if (const std::optional<std::int64_t> day = dayOf(text))
            return startOfDay(*day + DayMs, zone);
    return parseFrom(text, zone);
}

}  // namespace konsivo::runs
