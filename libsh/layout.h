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
constexpr std::uint32_t LayoutVersion = 1;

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

// Entry field offsets.
constexpr std::size_t EntryName = 0;  // LIBSH_MAX_NAME bytes, zero-terminated
constexpr std::size_t EntryType = 48;  // u8
constexpr std::size_t EntryCapacity = 49;  // u8
constexpr std::size_t EntryOffline = 50;  // u8, non-zero while reads must fail
constexpr std::size_t EntrySeq = 56;  // u64, odd while a write is in progress
constexpr std::size_t EntryValue = 64;  // LIBSH_MAX_VALUE bytes, read and written as u64 words
constexpr std::size_t EntrySize = 128;

static_assert(EntryName + LIBSH_MAX_NAME <= EntryType);
static_assert(EntryValue + LIBSH_MAX_VALUE == EntrySize);
static_assert(EntrySeq % 8 == 0 && EntryValue % 8 == 0 && HeaderSize % 8 == 0);

// The largest table a segment may hold, and so the most any process maps of one.
constexpr std::size_t MaxVars = 1024;
constexpr std::size_t MaxSegmentSize = HeaderSize + MaxVars * EntrySize;

}  // namespace libsh
