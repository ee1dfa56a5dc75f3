#pragma once
// The log of one run: line 1 is eighteen hyphens, every further line is
// LogFailCount " - " HH:MM:SS.mmm " - " message, ended by CR LF.

#include <cstdint>
#include <string>
#include <string_view>

namespace konsivo {

// Lines that failed to reach the file so far; never reset.
extern std::int32_t LogFailCount;

std::string LogTimeStamp();
// Creates the log at LogFileName empty with the hyphen line; throws std::system_error on failure.
void createLogFile();
// Appends one line; a failure is counted in LogFailCount and never reported. Any thread may
// call it.
void WriteLog(std::string_view message);

}  // namespace konsivo
