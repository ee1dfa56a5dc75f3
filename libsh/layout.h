#pragma once
// The layout of the plant's segment, shared by the reader and the plant side (and by the tests that
// forge hostile segments). All numbers are in host byte order; the segment never leaves the host.
//
//   header (64 bytes) | entry 0 (128 bytes) | entry 1 | ...
//
// The creator fills the whole table first and stores the magic last, with release order, so a
// reader that sees the magic sees a complete table. Names, types and capacities never change after
// that; values change under their entry's sequence counter.
//
// The header is the same in every layout version; the version says where an entry's fields lie.
// The plant side creates LayoutVersion; a reader (or a tool that attaches) also takes every
// version from OldestLayoutVersion on, since a plant started from an older library keeps serving
// its segment until it restarts. Any other version fails its checks.
//
//   version 1:  name 0..47 | type 48 | capacity 49 | offline 50 | spare | counter 56 | value 64..127
//   version 2:  counter 0 | value 8..71 | name 72..119 | type 120 | capacity 121 | offline 122 | spare
//
// In version 1 a write changes two cache lines, the counter's (with the name and flags) and the
// value's, so a reader of a value that a writer keeps changing waits for both. Version 2 puts the
// counter and the first 56 bytes of the value on the entry's first line and what never changes on
// the second (only a value longer than 56 bytes reaches it), so a byte or a double is one line.
//
// An entry's type and capacity must agree (a byte 1, a double 8, a text or block 1 to 64); any
// other entry is damaged and its calls fail with LIBSH_E_CORRUPT. A write touches its own entry's
// counter and value only: the counter goes odd for the copy and ends 2 above where it started, and
// the value is stored as whole u64 words, the capacity's bytes zero-padded up to the next multiple
// of 8. Nothing else of the segment changes, the offline mark included.

#include <cstddef>
#include <cstdint>

#include "libsh/libsh.h"

namespace libsh {

constexpr std::uint32_t Magic = 0x4B534832;  // "2HSK" in memory on little-endian hosts
constexpr std::uint32_t LayoutVersion = 2;  // the one the plant side creates
constexpr std::uint32_t OldestLayoutVersion = 1;  // the oldest one still read and written

// Header field offsets.
constexpr std::size_t HeaderMagic = 0;  // u32
constexpr std::size_t HeaderVersion = 4;  // u32
constexpr std::size_t HeaderSizeField = 8;  // u32, must equal HeaderSize
constexpr std::size_t HeaderEntrySize = 12;  // u32, must equal EntrySize
constexpr std::size_t HeaderCount = 16;  // u32, number of entries
constexpr std::size_t HeaderState = 20;  // u32, StateLive or StateClosed
constexpr std::size_t HeaderGeneration = 24;  // u64, differs between two creations of a name
constexpr std::size_t HeaderHeartbeat = 32;  // u64, counted up by the plant
constexpr std::size_t HeaderPid = 40;  // i32, the creating plant's process id
constexpr std::size_t HeaderSize = 64;

constexpr std::uint32_t StateLive = 1;
constexpr std::uint32_t StateClosed = 2;

constexpr std::size_t EntrySize = 128;
constexpr std::size_t CacheLine = 64;

// Where an entry's fields lie, in one layout version.
struct EntryLayout {
    std::size_t name;  // LIBSH_MAX_NAME bytes, zero-terminated
    std::size_t type;  // u8
    std::size_t capacity;  // u8
    std::size_t offline;  // u8, non-zero while reads must fail
    std::size_t seq;  // u64, odd while a write is in progress
    std::size_t value;  // LIBSH_MAX_VALUE bytes, read and written as u64 words
};

constexpr EntryLayout EntryLayoutV1{0, 48, 49, 50, 56, 64};
constexpr EntryLayout EntryLayoutV2{72, 120, 121, 122, 0, 8};

// The entry layout of a version, or null for a version this library does not know.
constexpr const EntryLayout* entryLayout(std::uint32_t version)
{
    switch (version) {
    case 1: return &EntryLayoutV1;
    case 2: return &EntryLayoutV2;
    default: return nullptr;
    }
}

// Every field inside the entry, none over another, the words aligned: what the bounds of every
// access rest on, whichever version a segment says it has.
constexpr bool fieldsApart(std::size_t a, std::size_t aSize, std::size_t b, std::size_t bSize)
{
    return a + aSize <= b || b + bSize <= a;
}
constexpr bool sound(const EntryLayout& l)
{
    const std::size_t at[] = {l.name, l.type, l.capacity, l.offline, l.seq, l.value};
    const std::size_t size[] = {LIBSH_MAX_NAME, 1, 1, 1, 8, LIBSH_MAX_VALUE};
    for (std::size_t i = 0; i < 6; ++i) {
        if (at[i] + size[i] > EntrySize)
            return false;
        for (std::size_t j = i + 1; j < 6; ++j)
            if (!fieldsApart(at[i], size[i], at[j], size[j]))
                return false;
    }
    return l.seq % 8 == 0 && l.value % 8 == 0;
}
constexpr bool everyVersionSound()
{
    for (std::uint32_t v = OldestLayoutVersion; v <= LayoutVersion; ++v)
        if (entryLayout(v) == nullptr || !sound(*entryLayout(v)))
            return false;
    return true;
}
static_assert(everyVersionSound());
static_assert(HeaderSize % CacheLine == 0 && EntrySize % CacheLine == 0);
// What version 2 is for: a double's counter and value on one line.
static_assert(EntryLayoutV2.seq / CacheLine == (EntryLayoutV2.value + 7) / CacheLine);

// The largest table a segment may hold, and so the most any process maps of one.
constexpr std::size_t MaxVars = 1024;
constexpr std::size_t MaxSegmentSize = HeaderSize + MaxVars * EntrySize;

}  // namespace libsh
