#include "platform/instance_lock.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/system_path_win32.h"

namespace konsivo {
namespace {

// The mutex's name: the path as the file system compares it (case folded), hashed, since a name
// may hold no "\". In the Global namespace, so that a program started in another session (a
// second user logged on to the plant PC) finds it too.
std::wstring mutexName(const std::string& path)
{
    std::wstring folded = systemPath(path);
    if (!folded.empty())
        ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    // FNV-1a, 64 bits.
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t c : folded) {
        hash ^= static_cast<unsigned long long>(c);
        hash *= 1099511628211ull;
    }
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L"Global\\Konsivo-%016llx", hash);
    return name;
}

}  // namespace

InstanceLock::~InstanceLock()
{
    if (handle_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

InstanceLock::State InstanceLock::take(const std::string& path)
{
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName(path).c_str());
    const DWORD error = ::GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) {
        handle_ = reinterpret_cast<std::intptr_t>(mutex);
        return state_ = State::Held;
    }
    if (mutex)
        ::CloseHandle(mutex);
    // Another account's mutex of the same name refuses this one access: it is there all the same.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
        return state_ = State::HeldByAnother;
    error_ = systemError(error).message();
    return state_ = State::NotTaken;
}

}  // namespace konsivo
