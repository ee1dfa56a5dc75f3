#pragma once
// The files of run records in data/runs/: their names, writing them so that no half file is ever
// left under a record's name, and pruning to the newest.
//
// A record is two files with one stem, "<stem>.csv" and "<stem>.png". The stem is the run's start
// in UTC, "YYYYMMDD-HHMMSS-mmm", then "-class" and the run's class: 20261222-140512-250-class2.
// UTC, so that names sort by time across daylight-saving changes; a stem already taken gets "-2",
// "-3", ... . Records are ordered by stem, oldest first.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raster/canvas.h"

namespace konsivo {

inline constexpr const char* RecordCsvExtension = ".csv";
inline constexpr const char* RecordPngExtension = ".png";

// A record file that could not be written or deleted, and why.
struct RecordFault {
    std::string path;
    std::string reason;
};

// The stem for a run of class degree started at start, without a collision suffix.
std::string RecordBaseStem(std::chrono::system_clock::time_point start, std::int32_t degree);

// The stem of a record file's name ("<stem>.csv" or "<stem>.png"), or nothing for any other name.
std::optional<std::string> RecordStemOf(std::string_view fileName);

// True when stem a belongs to an older record than stem b (a collision suffix counts as a
// number, so "-10" comes after "-9").
bool RecordStemBefore(std::string_view a, std::string_view b);

// directory (ending in "/") + base stem, or with the first free suffix when a file of that stem
// is there already.
std::string FreeRecordStem(const std::string& directory, const std::string& baseStem);

// Creates the directory itself; its parent must exist.
std::optional<RecordFault> MakeRecordDirectory(const std::string& directory);

// path replaced whole: a temporary file beside it, on disk, renamed over it; on failure nothing
// is left but what was there before.
std::optional<RecordFault> WriteRecordFile(const std::string& path, std::string_view content);
// The same for the canvas as PNG.
std::optional<RecordFault> WriteRecordPng(const std::string& path, const Canvas& image);

// Deletes the oldest records, both files each, until at most keep stems remain; the stem keepStem
// (the record just written) is never deleted, whatever the clock did. Temporary files left by an
// interrupted write go too; files of other names stay. The first delete that failed, if any.
std::optional<RecordFault> PruneRecords(const std::string& directory, std::int32_t keep,
                                        const std::string& keepStem);

}  // namespace konsivo
