#pragma once
// The main INI file's [History] section: how many days of runs data/history.sqlite keeps.

#include <cstdint>
#include <string>

namespace konsivo {

// The section and its key.
inline constexpr const char* HistorySection = "History";
inline constexpr const char* HistoryDaysKey = "Days";

// A missing key, or one that is no integer: a year and a bit, so last year's same month is there.
inline constexpr std::int32_t HistoryDaysDefault = 400;
inline constexpr const char* HistoryFileName = "history.sqlite";

// [History] Days of the file at iniPath, read once when the window starts. 0 turns the history
// off; a negative number counts as 0.
std::int32_t readHistoryDays(const std::string& iniPath);

}  // namespace konsivo
