#pragma once
// The files of run records in data/runs/: the free name for a new one, writing them so that no half file is ever
// left under a record's name, and pruning to the newest.
//
// Their names are run/record_name.h's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raster/canvas.h"
#include "run/record_name.h"

namespace konsivo {

// A record file that could not be written or deleted, and why.
struct RecordFault {
    std::string path;
    std::string reason;
};

// directory (ending in "/") + base stem, or with the first free suffix when a file of that stem
// is there already.
std::string freeRecordStem(const std::string& directory, const std::string& baseStem);

// Creates the directory itself; its parent must exist.
std::optional<RecordFault> makeRecordDirectory(const std::string& directory);

// path replaced whole: a temporary file beside it, on disk, renamed over it; on failure nothing
// is left but what was there before.
std::optional<RecordFault> writeRecordFile(const std::string& path, std::string_view content);
// The same for the canvas as PNG.
std::optional<RecordFault> writeRecordPng(const std::string& path, const Canvas& image);

// Deletes the oldest records, both files each, until at most keep stems remain; the stem keepStem
// (the record just written) is never deleted, whatever the clock did. Temporary files left by an
// interrupted write go too; files of other names stay. The first delete that failed, if any.
std::optional<RecordFault> pruneRecords(const std::string& directory, std::int32_t keep,
                                        const std::string& keepStem);

}  // namespace konsivo
