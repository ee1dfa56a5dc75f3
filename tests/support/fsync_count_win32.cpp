// Windows: the program's FlushFileBuffers, the fsync of its files, counted through its import table
// from the first counter on (the hook stays for the rest of the process).

#include "support/fsync_count.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "support/import_hook_win32.h"

namespace konsivo::test {
namespace {

std::mutex& logLock()
{
    static std::mutex lock;
    return lock;
}

// The folder of each file flushed, in order, as normalized below.
std::vector<std::wstring>& syncedFolders()
{
    static std::vector<std::wstring> folders;
    return folders;
}

// A path as the comparison takes it: without the \\?\ prefix, backslashes, lower case, no
// trailing separator.
std::wstring normalized(std::wstring path)
{
    if (path.rfind(L"\\\\?\\", 0) == 0)
        path.erase(0, 4);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    for (wchar_t& c : path)
        c = wchar_t(std::towlower(c));
    return path;
}

using FlushCall = BOOL(WINAPI*)(HANDLE);
ImportHook* flushHook = nullptr;

BOOL WINAPI countedFlush(HANDLE h)
{
    if (::GetFileType(h) == FILE_TYPE_DISK) {
        wchar_t buffer[MAX_PATH * 4];
        DWORD n = ::GetFinalPathNameByHandleW(h, buffer, DWORD(std::size(buffer)),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        std::wstring folder;
        if (n > 0 && n < std::size(buffer))
            folder = normalized(std::filesystem::path(std::wstring(buffer, n)).parent_path());
        std::lock_guard<std::mutex> hold(logLock());
        syncedFolders().push_back(folder);
    }
    return reinterpret_cast<FlushCall>(flushHook->original())(h);
}

std::size_t syncedCount()
{
    std::lock_guard<std::mutex> hold(logLock());
    if (!flushHook)
        flushHook = new ImportHook("kernel32.dll", "FlushFileBuffers",
                                   reinterpret_cast<void*>(&countedFlush));
    return syncedFolders().size();
}

std::wstring fullPath(const std::string& dir)
{
    const std::wstring wide = std::filesystem::path(dir).wstring();
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = ::GetFullPathNameW(wide.c_str(), DWORD(std::size(buffer)), buffer, nullptr);
    const std::wstring full = n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : wide;
    // The long form, as the flushed file's own path has it (a temp folder may be named short).
    n = ::GetLongPathNameW(full.c_str(), buffer, DWORD(std::size(buffer)));
    return normalized(n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : full);
}

}  // namespace

FsyncCount::FsyncCount(const std::string& dir)
    : dir_(dir),
      first_(syncedCount())
{}

int FsyncCount::count() const
{
    const std::wstring dir = fullPath(dir_);
    std::lock_guard<std::mutex> hold(logLock());
    int n = 0;
    const std::vector<std::wstring>& folders = syncedFolders();
    for (std::size_t i = first_; i < folders.size(); ++i)
        n += folders[i] == dir ? 1 : 0;
    return n;
}

}  // namespace konsivo::test
