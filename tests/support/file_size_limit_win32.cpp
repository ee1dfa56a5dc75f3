#include "support/file_size_limit.h"

#include <windows.h>

#include <memory>

#include "support/import_hook_win32.h"

namespace konsivo::test {
namespace {

std::uint64_t limit = 0;
std::unique_ptr<ImportHook> writeHook, endHook;

using WriteFileCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using SetEndOfFileCall = BOOL(WINAPI*)(HANDLE);

// Where the next byte of a file goes; false for what is not a file on a disk.
bool positionOf(HANDLE h, std::uint64_t& at)
{
    if (::GetFileType(h) != FILE_TYPE_DISK)
        return false;
    LARGE_INTEGER zero{}, now{};
    if (!::SetFilePointerEx(h, zero, &now, FILE_CURRENT))
        return false;
    at = std::uint64_t(now.QuadPart);
    return true;
}

// As the Linux limit does: what fits goes in (a short write), the next write fails.
BOOL WINAPI limitedWriteFile(HANDLE h, LPCVOID data, DWORD n, LPDWORD written,
                             LPOVERLAPPED overlapped)
{
    auto real = reinterpret_cast<WriteFileCall>(writeHook->original());
    std::uint64_t at = 0;
    if (overlapped || !positionOf(h, at) || at + n <= limit)
        return real(h, data, n, written, overlapped);
    if (at >= limit) {
        if (written)
            *written = 0;
        ::SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return real(h, data, DWORD(limit - at), written, overlapped);
}

BOOL WINAPI limitedSetEndOfFile(HANDLE h)
{
    auto real = reinterpret_cast<SetEndOfFileCall>(endHook->original());
    std::uint64_t at = 0;
    if (positionOf(h, at) && at > limit) {
        ::SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return real(h);
}

}  // namespace

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    if (writeHook)
        return;
    limit = bytes;
    writeHook = std::make_unique<ImportHook>("kernel32.dll", "WriteFile",
                                             reinterpret_cast<void*>(&limitedWriteFile));
    endHook = std::make_unique<ImportHook>("kernel32.dll", "SetEndOfFile",
                                           reinterpret_cast<void*>(&limitedSetEndOfFile));
    // A program that never sets a file's end has no such import: the writes are what counts.
    set_ = writeHook->installed();
    if (!set_) {
        writeHook.reset();
        endHook.reset();
    }
}

FileSizeLimit::~FileSizeLimit()
{
    if (!set_)
        return;
    writeHook.reset();
    endHook.reset();
}

std::errc FileSizeLimit::error() { return std::errc::no_space_on_device; }

}  // namespace konsivo::test
