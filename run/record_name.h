#pragma once
// The name of a run's record files in data/runs/, written and read here alone.
//
// A record is two files with one stem, "<stem>.csv" and "<stem>.png". The stem is the run's start
// in UTC, "YYYYMMDD-HHMMSS-mmm", then "-class" and the run's class: 20261222-140512-250-class2.
// UTC, so that names sort by time across daylight-saving changes; a stem already taken gets "-2",
// "-3", ... . Records are ordered by stem, oldest first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace konsivo {

inline constexpr const char* RecordCsvExtension = ".csv";
inline constexpr const char* RecordPngExtension = ".png";

// What a stem says.
struct RecordName {
    std::int64_t startUtcMs = 0;
    std::int32_t degree = 0;
    unsigned long sequence = 1;  // the collision suffix's number; 1 without one
};

// The stem for a run of class degree started at startUtcMs, without a collision suffix.
std::string recordBaseStem(std::int64_t startUtcMs, std::int32_t degree);
// baseStem with the collision suffix of sequence (none for 1).
std::string recordStemWithSequence(const std::string& baseStem, unsigned long sequence);

// What a stem says, or nothing for a text that is no stem (a date that does not exist included).
std::optional<RecordName> parseRecordStem(std::string_view stem);

// The stem of a record file's name ("<stem>.csv" or "<stem>.png"), or nothing for any other name.
std::optional<std::string> recordStemOf(std::string_view fileName);

// True when stem a belongs to an older record than stem b (a collision suffix counts as a
// number, so "-10" comes after "-9").
bool recordStemBefore(std::string_view a, std::string_view b);

}  // namespace konsivo
