#include "run/record_name.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "run/utc_time.h"

namespace konsivo {

namespace {

constexpr std::string_view ClassPart = "-class";
// "YYYYMMDD-HHMMSS-mmm"
constexpr std::size_t TimePartLength = 19;
constexpr std::size_t ExtensionLength = 4;

bool allDigits(std::string_view s)
{
    return !s.empty() &&
        std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view s)
{
    int n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

// The time part's instant, or nothing when it is no time part.
std::optional<std::int64_t> timePart(std::string_view s)
{
    using namespace std::chrono;
    if (s.size() != TimePartLength || !allDigits(s.substr(0, 8)) || s[8] != '-' ||
        !allDigits(s.substr(9, 6)) || s[15] != '-' || !allDigits(s.substr(16, 3)))
        return std::nullopt;
    const year_month_day date{year(number(s.substr(0, 4))), month(unsigned(number(s.substr(4, 2)))),
                              day(unsigned(number(s.substr(6, 2))))};
    const int h = number(s.substr(9, 2));
    const int m = number(s.substr(11, 2));
    const int sec = number(s.substr(13, 2));
    if (!date.ok() || h > 23 || m > 59 || sec > 59)
        return std::nullopt;
    const auto t = sys_days{date} + hours(h) + minutes(m) + seconds(sec) +
        milliseconds(number(s.substr(16, 3)));
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

// The part of a stem before any collision suffix, or nothing for a text that is no stem.
std::optional<std::string_view> basePart(std::string_view stem, RecordName* name)
{
    if (stem.size() <= TimePartLength + ClassPart.size() ||
        stem.substr(TimePartLength, ClassPart.size()) != ClassPart)
        return std::nullopt;
    const std::optional<std::int64_t> start = timePart(stem.substr(0, TimePartLength));
    if (!start)
        return std::nullopt;
    const std::string_view rest = stem.substr(TimePartLength + ClassPart.size());
    const std::size_t dash = rest.find('-');
    const std::string_view degree = rest.substr(0, dash);
    if (!allDigits(degree) || degree.size() > 3)
        return std::nullopt;
    RecordName parts{*start, number(degree), 1};
    if (dash != std::string_view::npos) {
        const std::string_view suffix = rest.substr(dash + 1);
        if (!allDigits(suffix) || suffix.size() > 9)
            return std::nullopt;
        parts.sequence = std::stoul(std::string(suffix));
    }
    if (name)
        *name = parts;
    return stem.substr(0, TimePartLength + ClassPart.size() + degree.size());
}

}  // namespace

std::string recordBaseStem(std::int64_t startUtcMs, std::int32_t degree)
{
    const UtcFields u = utcFields(startUtcMs);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d-%03d-class%d", u.year, u.month,
                  u.day, u.hour, u.minute, u.second, u.millisecond, int(degree));
    return text;
}

std::string recordStemWithSequence(const std::string& baseStem, unsigned long sequence)
{
    return sequence <= 1 ? baseStem : baseStem + "-" + std::to_string(sequence);
}

std::optional<RecordName> parseRecordStem(std::string_view stem)
{
    RecordName name;
    if (!basePart(stem, &name))
        return std::nullopt;
    return name;
}

std::optional<std::string> recordStemOf(std::string_view fileName)
{
    if (fileName.size() <= ExtensionLength)
        return std::nullopt;
    const std::string_view extension = fileName.substr(fileName.size() - ExtensionLength);
    if (extension != RecordCsvExtension && extension != RecordPngExtension)
        return std::nullopt;
    const std::string_view stem = fileName.substr(0, fileName.size() - ExtensionLength);
    if (!basePart(stem, nullptr))
        return std::nullopt;
    return std::string(stem);
}

bool recordStemBefore(std::string_view a, std::string_view b)
{
    RecordName na;
    RecordName nb;
    const std::optional<std::string_view> ba = basePart(a, &na);
    const std::optional<std::string_view> bb = basePart(b, &nb);
    if (!ba || !bb)
        return a < b;
    if (*ba != *bb)
        return *ba < *bb;
    return na.sequence < nb.sequence;
}

}  // namespace konsivo
