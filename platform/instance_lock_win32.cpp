#include <windows.h>

#include "platform/instance_lock.h"
#include "platform/system_path_win32.h"

namespace konsivo {
namespace {

// A mutex name of the path: the path as the file system compares it (case folded), hashed, since
// a name may hold no backslash and is limited in length. Global, so that a second start from
// another session of the plant PC finds it too.
std::wstring mutexName(const std::string& path)
{
    std::wstring wide = systemPath(path);
    if (!wide.empty())
        ::CharUpperBuffW(wide.data(), DWORD(wide.size()));
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : wide) {
        hash ^= std::uint64_t(c);
        hash *= 1099511628211ull;
    }
    wchar_t hex[17] = {};
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[i] = L"0123456789abcdef"[hash & 15];
    return L"Global\\konsivo-instance-" + std::wstring(hex);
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
    if (!mutex) {
        // Another account's program holds a mutex of that name that this one may not open.
        if (error == ERROR_ACCESS_DENIED)
            return state_ = State::HeldByAnother;
        error_ = "error " + std::to_string(error);
        return state_ = State::NotTaken;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return state_ = State::HeldByAnother;
    }
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
    return state_ = State::Held;
}

}  // namespace konsivo
