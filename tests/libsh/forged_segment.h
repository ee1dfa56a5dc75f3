#pragma once
// Segments put together byte by byte, in any layout version the library reads: what a plant of
// an older library still serves, and the starting point of hostile ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "libsh/layout.h"
#include "libsh/libsh_plant.h"
#include "support/segment_object.h"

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
    put(b, HeaderPid, konsivo::test::thisProcessId());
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
// replacing what the test forged there before; false when the system refused.
inline bool forge(const std::string& name, const Bytes& bytes, std::size_t size)
{
    return konsivo::test::forgeSegmentObject(name, bytes, size);
}

// The object holds expected's bytes, and zeros after them up to its end (a Windows mapping is made
// of whole pages, and the plant's is as large as the largest table).
inline ::testing::AssertionResult holdsBytes(const Bytes& object, const Bytes& expected)
{
    if (object.size() < expected.size())
        return ::testing::AssertionFailure()
            << "the object has " << object.size() << " bytes, not " << expected.size();
    for (std::size_t i = 0; i < object.size(); ++i) {
        const unsigned char want = i < expected.size() ? expected[i] : 0;
        if (object[i] != want)
            return ::testing::AssertionFailure()
                << "byte " << i << " is " << int(object[i]) << ", not " << int(want);
    }
    return ::testing::AssertionSuccess();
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
