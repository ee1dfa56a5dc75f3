#pragma once
// The main INI file's [Records] Keep: how many run records data/runs/ keeps.

#include <cstdint>
#include <string>

namespace konsivo {

// The section and its key.
inline constexpr const char* RecordsSection = "Records";
inline constexpr const char* RecordsKeepKey = "Keep";

// A missing key, or one that is no integer, keeps this many.
inline constexpr std::int32_t RecordsKeepDefault = 1000;

// [Records] Keep of the file at iniPath, read once when the window starts: the newest records
// kept. 0 turns records off; a negative number counts as 0.
std::int32_t readRecordsKeep(const std::string& iniPath);

}  // namespace konsivo
