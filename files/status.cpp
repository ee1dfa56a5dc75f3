/*
 * Publishes a status code through a work file, so WorkFileName and StatusFileName must be set in
 * the shared names first. A copy that keeps failing is not thrown but returned as false.
 */
#include "files/status.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "files/file_names.h"
#include "files/log.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/ini.h"

namespace konsivo {
namespace {

constexpr const char* StatusSection = "General";
constexpr const char* StatusKey = "Status";
constexpr int CopyAttempts = 10;
constexpr int CopyWaitMs = 100;

}  // namespace

bool WriteStatus(std::int32_t code)
{
    const FileNames& names = fileNames();
    iniWriteInteger(names.WorkFileName, StatusSection, StatusKey, code);

    int attempts = 0;
    bool copied = false;
    do {
        ++attempts;
        copied = copyFileOver(names.WorkFileName, names.StatusFileName);
        // The wait follows every attempt, the successful one too: a status always costs at least
        // this long.
        sleepMs(CopyWaitMs);
    } while (!copied && attempts < CopyAttempts);

    // Runs after a failed copy too. A work file already gone is passed over, and a throw here
    // skips the log line.
    if (isRegularFile(names.WorkFileName)) {
        if (std::error_code error = deleteFile(names.WorkFileName))
            throw std::system_error(error, "Cannot delete " + names.WorkFileName);
    }

    // A count of 10 fits both a last-attempt success and a failure; only the return value tells
    // them apart.
    WriteLog("Write status [" + std::to_string(code) + "]              count (" +
             std::to_string(attempts) + ")");
    return copied;
}

}  // namespace konsivo
