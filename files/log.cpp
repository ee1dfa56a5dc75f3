#include "files/log.h"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "files/file_names.h"
#include "platform/clock.h"
#include "platform/file_ops.h"

namespace konsivo {

std::int32_t LogFailCount = 0;

namespace {

constexpr std::string_view FirstLine = "------------------\r\n";

// The history database and the publisher report from threads of their own: a line and its count
// are one step.
std::mutex logMutex;

// After 2^31 lost lines the count wraps around instead of overflowing.
void countLostLine()
{
    LogFailCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(LogFailCount) + 1u);
}

}  // namespace

std::string LogTimeStamp()
{
    TimeOfDay t = localTimeOfDay();
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d - ", t.hour, t.minute, t.second,
                  t.millisecond);
    return text;
}

void createLogFile()
{
    const std::string& path = fileNames().LogFileName;
    if (std::error_code error = createFileWith(path, FirstLine)) {
        // A file that could not even be opened was not created; one opened but not written was.
        const bool created = isRegularFile(path);
        throw std::system_error(error, (created ? "Cannot write " : "Cannot create ") + path);
    }
}

void WriteLog(std::string_view message)
{
    std::lock_guard lock(logMutex);
    // The count and the stamp are taken before the file is tried, so a lost line does not
    // count itself.
    std::string line = std::to_string(LogFailCount) + " - " + LogTimeStamp();
    line.append(message);
    line.append("\r\n");
    // The log is never created here: a log that has gone stays gone until the next start. A line
    // that does not fit whole (a full disk takes the first part of it) is taken back, so the log
    // holds whole lines only and the lost one is counted.
    if (appendWhole(fileNames().LogFileName, line))
        countLostLine();
}

}  // namespace konsivo
