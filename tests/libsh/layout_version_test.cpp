// The layout versions side by side: the plant side creates the newest, and a segment of any
// version the library reads (one that a plant of an older library still serves, forged here byte
// by byte) is read, written and shown to the tools where that version keeps each field.

#include <array>
#include <cstring>

#include "tests/libsh/forged_segment.h"
#include "tests/libsh/plant_fixture.h"

namespace libshtest {
namespace {

using namespace libsh;
using Buffer = std::array<unsigned char, LIBSH_MAX_VALUE>;

using konsivo::test::segmentObjectBytes;

// The sample table's index of a name.
std::size_t indexOf(const char* name)
{
    const auto& vars = sampleVars();
    for (std::size_t i = 0; i < vars.size(); ++i)
        if (std::strcmp(vars[i].name, name) == 0)
            return i;
    ADD_FAILURE() << name;
    return 0;
}

class LayoutVersionTest : public SegmentTest,
                          public ::testing::WithParamInterface<std::uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Versions, LayoutVersionTest, everyLayoutVersion(), layoutVersionName);

// Values as a plant left them come out of the reader's and a tool's reads; the reader's and the
// tool's writes, offline mark and change counts land in that version's fields and nowhere else.
TEST_P(LayoutVersionTest, ValuesGoInAndOutWhereTheVersionKeepsThem)
{
    const EntryLayout& f = fieldsOf(GetParam());
    Bytes b = forgedSegment(GetParam(), sampleVars());
    b[entryAt(indexOf("Byte")) + f.value] = 0x83;
    put(b, entryAt(indexOf("Double")) + f.value, -1234.5625);
    std::memcpy(b.data() + entryAt(indexOf("Text")) + f.value, "57\xB0/30s", 8);
    for (std::size_t k = 0; k < LIBSH_MAX_VALUE; ++k)
        b[entryAt(indexOf("Block")) + f.value + k] = static_cast<unsigned char>(k * 7 + 1);
    for (std::size_t i = 0; i < sampleVars().size(); ++i)
        put(b, entryAt(i) + f.seq, std::uint64_t(2 * (i + 1)));
    ASSERT_TRUE(forge(segment, b, b.size()));

    ASSERT_EQ(MemShOpen(nullptr), 1);
    for (const char* var : {"Byte", "Double", "Text", "Block"}) {
        const std::size_t size = std::strcmp(var, "Byte") == 0 ? 1
            : std::strcmp(var, "Double") == 0                  ? 8
                                                               : LIBSH_MAX_VALUE;
        Buffer out;
        out.fill(0xEE);
        ASSERT_EQ(MemShReadVar(MemShGetIdentVarName(var), out.data()), LIBSH_OK) << var;
        EXPECT_EQ(std::memcmp(out.data(), b.data() + entryAt(indexOf(var)) + f.value, size), 0)
            << var;
    }

    LibshPlant* tool = nullptr;
    ASSERT_EQ(LibshPlantAttach(nullptr, &tool), LIBSH_OK);
    LibshVarInfo info{};
    EXPECT_EQ(LibshPlantVarInfo(tool, 2, &info), LIBSH_OK);
    EXPECT_STREQ(info.name, "Double");
    EXPECT_EQ(info.type, LIBSH_TYPE_DOUBLE);
    EXPECT_EQ(info.capacity, 8);
    EXPECT_EQ(info.changes, 2u);

    // Each write's counter goes up by 2 and its value is stored in whole words, zero-padded.
    Bytes expected = b;
    ASSERT_EQ(MemShWriteVar(MemShGetIdentVarName("ShortText"), "abcdef"), LIBSH_OK);
    std::size_t at = entryAt(indexOf("ShortText"));
    put(expected, at + f.seq, std::uint64_t(12));
    std::memcpy(expected.data() + at + f.value, "abc\0\0\0\0\0", 8);
    Buffer reply{};
    std::memcpy(reply.data(), "reply", 5);
    ASSERT_EQ(MemShWriteVar(MemShGetIdentVarName("Text"), reply.data()), LIBSH_OK);
    at = entryAt(indexOf("Text"));
    put(expected, at + f.seq, std::uint64_t(8));
    std::memcpy(expected.data() + at + f.value, reply.data(), reply.size());
    double d = 57.25;
    ASSERT_EQ(LibshPlantWriteByName(tool, "Double", &d, 8), LIBSH_OK);
    at = entryAt(indexOf("Double"));
    put(expected, at + f.seq, std::uint64_t(6));
    put(expected, at + f.value, d);
    ASSERT_EQ(LibshPlantSetOffline(tool, 1, 1), LIBSH_OK);
    expected[entryAt(indexOf("Byte")) + f.offline] = 1;
    EXPECT_TRUE(holdsBytes(segmentObjectBytes(segment), expected));

    Buffer out;
    out.fill(0xEE);
    EXPECT_EQ(MemShReadVar(1, out.data()), LIBSH_E_OFFLINE);
    EXPECT_EQ(out[0], 0xEE);
    ASSERT_EQ(MemShReadVar(2, out.data()), LIBSH_OK);
    EXPECT_EQ(get<double>(out.data(), 0), 57.25);
    LibshPlantDestroy(tool);
}

// The plant side creates version 2, whose entries start with the counter and the value: the
// segment it creates is, byte for byte, the forged version-2 one with the plant's own header
// words and what it wrote.
class LayoutCreationTest : public SegmentTest {};

TEST_F(LayoutCreationTest, PlantCreatesVersion2)
{
    createPlant();
    double d = 57.25;
    ASSERT_EQ(LibshPlantWriteByName(plant, "Double", &d, 8), LIBSH_OK);
    ASSERT_EQ(LibshPlantSetOffline(plant, 1, 1), LIBSH_OK);
    Bytes got = segmentObjectBytes(segment);
    ASSERT_EQ(got.size(), konsivo::test::plantObjectSize(entryAt(sampleVars().size())));

    Bytes expected = forgedSegment(2, sampleVars());
    put(expected, HeaderGeneration, get<std::uint64_t>(got.data(), HeaderGeneration));
    std::size_t at = entryAt(indexOf("Double"));
    put(expected, at + EntryLayoutV2.seq, std::uint64_t(2));
    put(expected, at + EntryLayoutV2.value, d);
    expected[entryAt(indexOf("Byte")) + EntryLayoutV2.offline] = 1;
    EXPECT_TRUE(holdsBytes(got, expected));
}

}  // namespace
}  // namespace libshtest
