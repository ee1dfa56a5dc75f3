// Segments that are truncated, damaged or made to harm their readers: every call answers with a
// code and touches nothing outside the mapping or the caller's buffer (the suite runs under
// AddressSanitizer).

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "tests/libsh/hostile_segment.h"

namespace libshtest {
namespace {

INSTANTIATE_TEST_SUITE_P(Versions, HostileLayoutTest, everyLayoutVersion(), layoutVersionName);

TEST_P(HostileLayoutTest, OpenRefusesBadHeaders)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&, std::size_t&)> damage;
        int32_t result;
    } cases[] = {
        {"intact", [](Bytes&, std::size_t&) {}, 1},
        {"magic not yet stored", [](Bytes& b, std::size_t&) { put(b, HeaderMagic, 0u); },
         -LIBSH_E_NO_PLANT},
        {"wrong magic", [](Bytes& b, std::size_t&) { put(b, HeaderMagic, 0x12345678u); },
         -LIBSH_E_CORRUPT},
        {"layout version after the newest",
         [](Bytes& b, std::size_t&) { put(b, HeaderVersion, LayoutVersion + 1); },
         -LIBSH_E_CORRUPT},
        {"layout version 0", [](Bytes& b, std::size_t&) { put(b, HeaderVersion, 0u); },
         -LIBSH_E_CORRUPT},
        {"other entry size", [](Bytes& b, std::size_t&) { put(b, HeaderEntrySize, 64u); },
         -LIBSH_E_CORRUPT},
        {"other header size", [](Bytes& b, std::size_t&) { put(b, HeaderSizeField, 0u); },
         -LIBSH_E_CORRUPT},
        {"count that overflows", [](Bytes& b, std::size_t&) { put(b, HeaderCount, 0xFFFFFFFFu); },
         -LIBSH_E_CORRUPT},
        {"count beyond any table",
         [](Bytes& b, std::size_t& size) {
             put(b, HeaderCount, 2000u);
             size = 2000 * EntrySize + HeaderSize;
         },
         -LIBSH_E_CORRUPT},
        {"closed by its plant", [](Bytes& b, std::size_t&) { put(b, HeaderState, StateClosed); },
         -LIBSH_E_NO_PLANT},
        {"plant process gone", [](Bytes& b, std::size_t&) { put(b, HeaderPid, INT_MAX); },
         -LIBSH_E_NO_PLANT},
        {"no plant process", [](Bytes& b, std::size_t&) { put(b, HeaderPid, 0); },
         -LIBSH_E_NO_PLANT},
    };
    for (const Case& c : cases) {
        Bytes b = goodSegment(version(), 3);
        std::size_t size = b.size();
        c.damage(b, size);
        forge(b, size);
        EXPECT_EQ(MemShOpen(nullptr), c.result) << c.what;
        MemShClose();
    }
}

TEST_P(HostileLayoutTest, DamagedEntriesFailTheirOwnCallsOnly)
{
    const EntryLayout& f = fields();
    Bytes b = goodSegment(version(), 6);
    std::memset(b.data() + entryAt(0) + f.name, 'A', LIBSH_MAX_NAME);  // no terminator
    b[entryAt(1) + f.capacity] = 200;  // text above 64
    b[entryAt(2) + f.type] = 9;  // unknown type
    b[entryAt(3) + f.type] = LIBSH_TYPE_BYTE;  // a byte of 64
    b[entryAt(4) + f.capacity] = 0;  // nothing to hold
    std::memset(b.data() + entryAt(5) + f.value, 'z', LIBSH_MAX_VALUE);  // text without end
    forge(b);
    ASSERT_EQ(MemShOpen(nullptr), 1);

    std::string unterminated(LIBSH_MAX_NAME - 1, 'A');
    EXPECT_EQ(MemShGetIdentVarName(unterminated.c_str()), 0);
    for (int32_t id : {2, 3, 4, 5}) {
        std::array<unsigned char, LIBSH_MAX_VALUE> buf;
        buf.fill(0x3C);
        EXPECT_EQ(MemShReadVar(id, buf.data()), LIBSH_E_CORRUPT) << "V" << id - 1;
        EXPECT_EQ(MemShWriteVar(id, "x"), LIBSH_E_CORRUPT) << "V" << id - 1;
        EXPECT_EQ(buf[0], 0x3C);
    }
    // The sound entry next to them reads, and a text without terminator comes out terminated.
    EXPECT_EQ(MemShGetIdentVarName("V5"), 6);
    std::array<char, LIBSH_MAX_VALUE> text{};
    ASSERT_EQ(MemShReadVar(6, text.data()), LIBSH_OK);
    EXPECT_EQ(std::string(text.data()), std::string(LIBSH_MAX_VALUE - 1, 'z'));
}

TEST_P(HostileLayoutTest, WriterStuckMidWriteMakesReadsBusyNotHang)
{
    Bytes b = goodSegment(version(), 1);
    put(b, entryAt(0) + fields().seq, std::uint64_t(3));
    forge(b);
    ASSERT_EQ(MemShOpen(nullptr), 1);
    std::array<unsigned char, LIBSH_MAX_VALUE> buf;
    buf.fill(0x44);
    EXPECT_EQ(MemShReadVar(1, buf.data()), LIBSH_E_BUSY);
    EXPECT_EQ(MemShWriteVar(1, "x"), LIBSH_E_BUSY);
    EXPECT_EQ(buf[0], 0x44);
}

// The header is taken once, at attach: raising the count afterwards cannot lead a reader past
// the mapping; an entry damaged afterwards fails at its next access.
TEST_F(HostileSegmentTest, DamageAfterAttachIsCaughtAtTheNextAccess)
{
    createPlant();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    unsigned char* p = mapLive(HeaderSize + sampleVars().size() * EntrySize);
    std::uint32_t huge = 100000;
    std::memcpy(p + HeaderCount, &huge, sizeof huge);
    p[entryAt(2) + fieldsOf(LayoutVersion).capacity] = 250;

    std::array<unsigned char, LIBSH_MAX_VALUE> buf;
    buf.fill(0x66);
    EXPECT_EQ(MemShReadVar(6, buf.data()), LIBSH_E_BAD_IDENT);
    EXPECT_EQ(MemShReadVar(5000, buf.data()), LIBSH_E_BAD_IDENT);
    EXPECT_EQ(MemShReadVar(3, buf.data()), LIBSH_E_CORRUPT);
    EXPECT_EQ(buf[0], 0x66);
    EXPECT_EQ(MemShReadVar(1, buf.data()), LIBSH_OK);
}

// Random damage to every part of a segment: whatever the bytes, each call answers with one of its
// documented results and writes nothing past the 64 bytes of the caller's buffer.
TEST_P(HostileLayoutTest, RandomDamageNeverEscapesTheCodes)
{
    std::mt19937 random(20261222);
    const std::set<int32_t> readCodes = {LIBSH_OK,        LIBSH_E_NO_PLANT, LIBSH_E_BAD_IDENT,
                                         LIBSH_E_CORRUPT, LIBSH_E_BUSY,     LIBSH_E_OFFLINE};
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes b =
            goodSegment(version(), 4, std::uint8_t(1 + random() % 4), std::uint8_t(random() % 80));
        int flips = 1 + int(random() % 12);
        for (int k = 0; k < flips; ++k) {
            // Half the rounds keep the header's first 24 bytes, so the damage reaches the table.
            std::size_t lo = round % 2 ? HeaderSize : 0;
            b[lo + random() % (b.size() - lo)] = static_cast<unsigned char>(random());
        }
        std::size_t size = random() % 4 == 0 ? random() % b.size() : b.size();
        forge(b, size);
        int32_t rc = MemShOpen(nullptr);
        ASSERT_TRUE(rc == 1 || rc == -LIBSH_E_NO_PLANT || rc == -LIBSH_E_CORRUPT) << rc;
        if (rc != 1)
            continue;
        ++opened;
        for (const char* name : {"V0", "V3", "V9", ""})
            EXPECT_GE(MemShGetIdentVarName(name), 0);
        for (int32_t id = 0; id <= 6; ++id) {
            unsigned char buf[LIBSH_MAX_VALUE + 16];
            std::memset(buf, 0xC5, sizeof buf);
            int32_t read = MemShReadVar(id, buf);
            EXPECT_TRUE(readCodes.count(read)) << "read " << read;
            for (std::size_t k = LIBSH_MAX_VALUE; k < sizeof buf; ++k)
                ASSERT_EQ(buf[k], 0xC5) << "a read wrote past 64 bytes";
            int32_t write = MemShWriteVar(id, buf);
            EXPECT_TRUE(write != LIBSH_E_OFFLINE && readCodes.count(write)) << "write " << write;
        }
        MemShClose();
    }
    EXPECT_GT(opened, 50) << "too few rounds reached the table";
}

}  // namespace
}  // namespace libshtest
