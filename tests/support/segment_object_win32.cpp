#include "support/segment_object.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "libsh/layout.h"

namespace konsivo::test {
namespace {

// "/name" in the session's namespace, as libsh names it.
std::wstring objectName(const std::string& name)
{
    const std::string local = "Local\\" + (!name.empty() && name[0] == '/' ? name.substr(1) : name);
    return std::wstring(local.begin(), local.end());
}

std::mutex& heldLock()
{
    static std::mutex lock;
    return lock;
}

// The mappings the test forged, by name: each lives as long as its handle here.
std::map<std::string, HANDLE>& held()
{
    static std::map<std::string, HANDLE> mappings;
    return mappings;
}

std::size_t pageSize()
{
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

}  // namespace

bool forgeSegmentObject(const std::string& name, const SegmentBytes& bytes, std::size_t size)
{
    releaseForgedSegment(name);
    // A mapping cannot be empty: the smallest is one page, of zeros.
    const DWORD mapped = DWORD(size == 0 ? 1 : size);
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, mapped,
                                          objectName(name).c_str());
    if (!mapping)
        return false;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another handle keeps the old object: it cannot be replaced.
        ::CloseHandle(mapping);
        return false;
    }
    const std::size_t n = std::min(size, bytes.size());
    if (n > 0) {
        void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, n);
        if (!view) {
            ::CloseHandle(mapping);
            return false;
        }
        std::memcpy(view, bytes.data(), n);
        ::UnmapViewOfFile(view);
    }
    std::lock_guard<std::mutex> hold(heldLock());
    held()[name] = mapping;
    return true;
}

void releaseForgedSegment(const std::string& name)
{
    std::lock_guard<std::mutex> hold(heldLock());
    auto it = held().find(name);
    if (it == held().end())
        return;
    ::CloseHandle(it->second);
    held().erase(it);
}

SegmentBytes segmentObjectBytes(const std::string& name)
{
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, objectName(name).c_str());
    if (!mapping)
        return {};
    SegmentBytes b;
    if (void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        MEMORY_BASIC_INFORMATION info{};
        if (::VirtualQuery(view, &info, sizeof info) != 0) {
            const auto* p = static_cast<const unsigned char*>(view);
            b.assign(p, p + info.RegionSize);
        }
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
    return b;
}

std::size_t plantObjectSize(std::size_t tableBytes)
{
    const std::size_t size = std::max(tableBytes, libsh::MaxSegmentSize);
    const std::size_t page = pageSize();
    return (size + page - 1) / page * page;
}

SegmentObjectView::SegmentObjectView(const std::string& name, std::size_t size)
{
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, objectName(name).c_str());
    if (!mapping)
        return;
    // The view keeps the mapping alive once its handle is closed.
    data_ = static_cast<unsigned char*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size));
    ::CloseHandle(mapping);
    size_ = size;
}

SegmentObjectView::~SegmentObjectView()
{
    if (data_)
        ::UnmapViewOfFile(data_);
}

std::int32_t thisProcessId() { return std::int32_t(::GetCurrentProcessId()); }

}  // namespace konsivo::test
