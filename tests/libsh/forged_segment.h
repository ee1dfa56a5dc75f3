#pragma once
// Segments put together byte by byte, in any layout version the library reads: what a plant of
// an older library still serves, and the starting point of hostile ones.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "libsh/layout.h"
#include "libsh/libsh_plant.h"

namespace libshtest {

using Bytes = std::vector<unsigned char>;

template <class T> void put(Bytes& b, std::size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

template <class T> T get(const unsigned char* p, std::size_t at)
{
    T v{};
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

inline std::size_t entryAt(std::size_t i) { return libsh::HeaderSize + i * libsh::EntrySize; }

inline const libsh::EntryLayout& fieldsOf(std::uint32_t version)
{
    return *libsh::entryLayout(version);
}

// A live segment of the given layout version holding vars (a byte's capacity 1, a double's 8, as
// the plant side gives them), served by the calling process, every value zero.
inline Bytes forgedSegment(std::uint32_t version, const std::vector<LibshVarSpec>& vars)
{
    using namespace libsh;
    const EntryLayout& f = fieldsOf(version);
    Bytes b(entryAt(vars.size()), 0);
    put(b, HeaderMagic, Magic);
    put(b, HeaderVersion, version);
    put(b, HeaderSizeField, std::uint32_t(HeaderSize));
    put(b, HeaderEntrySize, std::uint32_t(EntrySize));
    put(b, HeaderCount, std::uint32_t(vars.size()));
    put(b, HeaderState, StateLive);
    put(b, HeaderGeneration, std::uint64_t(77));
    put(b, HeaderPid, std::int32_t(::getpid()));
    for (std::size_t i = 0; i < vars.size(); ++i) {
        std::size_t e = entryAt(i);
        std::memcpy(b.data() + e + f.name, vars[i].name, std::strlen(vars[i].name) + 1);
        b[e + f.type] = vars[i].type;
        b[e + f.capacity] = vars[i].type == LIBSH_TYPE_BYTE ? 1
            : vars[i].type == LIBSH_TYPE_DOUBLE             ? 8
                                                            : vars[i].capacity;
    }
    return b;
}

// Puts bytes under name as an object of `size` bytes (the bytes past bytes.size() are zero),
// replacing whatever the name held; false when the system refused.
inline bool forge(const std::string& name, const Bytes& bytes, std::size_t size)
{
    ::shm_unlink(name.c_str());
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, off_t(size)) == 0;
    std::size_t n = std::min(size, bytes.size());
    if (ok && n > 0) {
        void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ok = p != MAP_FAILED;
        if (ok) {
            std::memcpy(p, bytes.data(), n);
            ::munmap(p, n);
        }
    }
    ::close(fd);
    return ok;
}

// Every layout version the library reads, for tests that run once for each.
inline auto everyLayoutVersion()
{
    return ::testing::Range(libsh::OldestLayoutVersion, libsh::LayoutVersion + 1);
}

inline std::string layoutVersionName(const ::testing::TestParamInfo<std::uint32_t>& info)
{
    return "layout" + std::to_string(info.param);
}

}  // namespace libshtest
