#pragma once
// A run's times: milliseconds since 1970-01-01 00:00 UTC, shown in ISO 8601 in UTC with
// milliseconds ("2026-12-22T14:05:12.250Z") in records, messages and konsivo-runs alike.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace konsivo {

std::int64_t utcMs(std::chrono::system_clock::time_point t);
std::chrono::system_clock::time_point utcTime(std::int64_t utcMs);

// A time's date and time of day in UTC, to the millisecond: what record names and texts are made of.
struct UtcFields {
    int year = 0;
    unsigned month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
UtcFields utcFields(std::int64_t utcMs);

// "2026-12-22T14:05:12.250Z"
std::string utcText(std::int64_t utcMs);

// The time an ISO 8601 date and time stands for: "YYYY-MM-DDTHH:MM:SS", optionally a fraction of a
// second (to the millisecond; more digits are cut), then "Z" or an offset "+HH:MM" / "-HH:MM".
// Nothing for any other text, a date that does not exist included.
std::optional<std::int64_t> parseUtcText(std::string_view text);

// The number of count digits at text[at...], or nothing when one of them is no digit or the text
// ends before them: the fixed-width fields of a written time.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count);

}  // namespace konsivo
