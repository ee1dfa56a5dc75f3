#include "files/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "Cannot create " + path);
    bool written = writeAll(fd, FirstLine);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        throw std::system_error(error, std::generic_category(), "Cannot write " + path);
}

void WriteLog(std::string_view message)
{
    std::lock_guard lock(logMutex);
    // The count and the stamp are taken before the file is tried, so a lost line does not
    // count itself.
    std::string line = std::to_string(LogFailCount) + " - " + LogTimeStamp();
    line.append(message);
    line.append("\r\n");
    // The log is never created here: a log that has gone stays gone until the next start.
    int fd = ::open(fileNames().LogFileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        countLostLine();
        return;
    }
    // A line that does not fit whole (a full disk takes the first part of it) is taken back, so
    // the log holds whole lines only and the lost one is counted.
    struct stat before = {};
    bool written = ::fstat(fd, &before) == 0;
    if (written && !writeAll(fd, line)) {
        written = false;
        (void)::ftruncate(fd, before.st_size);
    }
    if (::close(fd) != 0)
        written = false;
    if (!written)
        countLostLine();
}

}  // namespace konsivo
