// The segment on Windows: a named file mapping backed by the paging file, in the session's
// Local\ namespace ("/konsivo-plant" is Local\konsivo-plant).
//
// A mapping never shrinks under its views, so no access can fault the way a truncated POSIX object
// does. The name, though, lives as long as any process holds the mapping: a plant that starts
// while readers still map its predecessor's segment is handed that object back. It is created at
// the largest size a table can need, so any successor fits, and the plant clears it and publishes
// a new generation in it; readers tell the generations apart by the header.

#include "libsh/segment_os.h"

#include <windows.h>

#include <vector>

#include "libsh/layout.h"
#include "libsh/libsh_plant.h"

namespace libsh::os {

namespace {

// "/name" in the session's namespace, as UTF-16.
std::wstring objectName(const std::string& name)
{
    std::string local = "Local\\" + (name.empty() || name[0] != '/' ? name : name.substr(1));
    int n = ::MultiByteToWideChar(CP_ACP, 0, local.data(), int(local.size()), nullptr, 0);
    std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, local.data(), int(local.size()), wide.data(), n);
    return wide;
}

// Maps all of the mapping; its size is the view's region size.
bool mapWhole(HANDLE mapping, unsigned char*& base, std::size_t& length)
{
    void* view = ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (!view)
        return false;
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(view, &info, sizeof info) == 0) {
        ::UnmapViewOfFile(view);
        return false;
    }
    base = static_cast<unsigned char*>(view);
    length = info.RegionSize < MaxSegmentSize ? std::size_t(info.RegionSize) : MaxSegmentSize;
    return true;
}

LARGE_INTEGER performanceFrequency()
{
    LARGE_INTEGER f{};
    ::QueryPerformanceFrequency(&f);
    return f;
}

}  // namespace

int openExisting(const std::string& name, Object& object, unsigned char*& base, std::size_t& length)
{
    HANDLE mapping =
        ::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, objectName(name).c_str());
    if (!mapping)
        return LIBSH_E_NO_PLANT;
    if (!mapWhole(mapping, base, length)) {
        ::CloseHandle(mapping);
        return LIBSH_E_NO_PLANT;
    }
    if (length < HeaderSize) {
        ::UnmapViewOfFile(base);
        ::CloseHandle(mapping);
        base = nullptr;
        return LIBSH_E_CORRUPT;
    }
    object.handle = reinterpret_cast<std::intptr_t>(mapping);
    return LIBSH_OK;
}

int createNew(const std::string& name, std::size_t length, Object& object, unsigned char*& base,
              std::size_t& mapped, bool* reused)
{
    if (reused)
        *reused = false;
    const std::size_t size = length < MaxSegmentSize ? MaxSegmentSize : length;
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          DWORD(size), objectName(name).c_str());
    if (!mapping)
        return LIBSH_E_SYSTEM;
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (existed && !reused) {
        ::CloseHandle(mapping);
        return LIBSH_E_EXISTS;
    }
    if (!mapWhole(mapping, base, mapped) || mapped < length) {
        if (base)
            ::UnmapViewOfFile(base);
        base = nullptr;
        ::CloseHandle(mapping);
        return LIBSH_E_SYSTEM;
    }
    if (reused)
        *reused = existed;
    object.handle = reinterpret_cast<std::intptr_t>(mapping);
    return LIBSH_OK;
}

void close(Object& object, unsigned char* base, std::size_t)
{
    if (base)
        ::UnmapViewOfFile(base);
    if (object.handle != -1 && object.handle != 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(object.handle));
    object = Object{};
}

bool nameRefersTo(const std::string& name, const Object&)
{
    // While this process holds the mapping, its name cannot name another one; a successor that
    // took it over shows in the header's generation, which the segment compares.
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, objectName(name).c_str());
    if (!mapping)
        return false;
    ::CloseHandle(mapping);
    return true;
}

bool shorterThan(const Object&, std::size_t) { return false; }

void removeName(const std::string&)
{
    // The name goes with the last handle to the mapping.
}

bool processAlive(std::int32_t pid)
{
    if (pid <= 0)
        return false;
    HANDLE process =
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    bool alive = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return alive;
}

std::int32_t processId() { return std::int32_t(::GetCurrentProcessId()); }

long long monotonicNs()
{
    static const LARGE_INTEGER frequency = performanceFrequency();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const long long f = frequency.QuadPart;
    return now.QuadPart / f * 1'000'000'000LL + now.QuadPart % f * 1'000'000'000LL / f;
}

long long coarseMonotonicNs() { return (long long)::GetTickCount64() * 1'000'000LL; }

long long realtimeNs()
{
    FILETIME ft{};
    ::GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t{};
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // 100 ns steps since 1601.
    return (long long)(t.QuadPart - 116444736000000000ULL) * 100LL;
}

void sleepNs(long)
{
    // Windows sleeps in whole milliseconds at best: the shortest sleep there is.
    ::Sleep(1);
}

}  // namespace libsh::os
