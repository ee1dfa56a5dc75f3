#pragma once
// The status file, replaced whole through the work file: write the code into the work file, copy
// it over the status file with up to ten attempts 100 ms apart, delete the work file, log.

#include <cstdint>

namespace konsivo {

// True when the status file was replaced. A work file that cannot be written throws IniWriteError;
// one that cannot be deleted throws std::system_error.
bool WriteStatus(std::int32_t code);

}  // namespace konsivo
