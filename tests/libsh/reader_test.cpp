// The reader calls against a plant served from the same process.

#include <array>
#include <cstring>

#include "tests/libsh/plant_fixture.h"

namespace libshtest {
namespace {

using Buffer = std::array<unsigned char, LIBSH_MAX_VALUE>;

Buffer filled(unsigned char b)
{
    Buffer x;
    x.fill(b);
    return x;
}

class ReaderTest : public SegmentTest {};

TEST_F(ReaderTest, OpenFailsWithoutPlantAndCloseIsSafeWhenNothingIsOpen)
{
    EXPECT_EQ(MemShClose(), 0);
    EXPECT_EQ(MemShOpen("/opt/konsivo/konsivo.bin"), -LIBSH_E_NO_PLANT);
    Buffer b = filled(0xAA);
    EXPECT_EQ(MemShReadVar(1, b.data()), LIBSH_E_NOT_OPEN);
    EXPECT_EQ(b, filled(0xAA));
    EXPECT_EQ(MemShGetIdentVarName("Byte"), 0);
    EXPECT_EQ(MemShClose(), 0);
}

TEST_F(ReaderTest, IdentifiersAreTableIndexPlusOneAndUnknownNamesGiveZero)
{
    createPlant();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    EXPECT_EQ(MemShGetIdentVarName("Byte"), 1);
    EXPECT_EQ(MemShGetIdentVarName("ShortText"), 5);
    EXPECT_EQ(MemShGetIdentVarName("byte"), 0);  // names are case-sensitive
    EXPECT_EQ(MemShGetIdentVarName(""), 0);
    EXPECT_EQ(MemShGetIdentVarName(nullptr), 0);
    EXPECT_EQ(MemShGetIdentVarName(std::string(200, 'x').c_str()), 0);
    EXPECT_EQ(MemShClose(), 1);
}

// What the plant sets, the reader gets, byte for byte and no more than the type holds.
TEST_F(ReaderTest, PlantValuesReachTheReader)
{
    createPlant();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    unsigned char byte = 0x83;
    double d = -1234.5625;
    const char text[] = "57\xB0/30s";
    Buffer block;
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_EQ(LibshPlantWriteByName(plant, "Byte", &byte, 1), LIBSH_OK);
    ASSERT_EQ(LibshPlantWriteByName(plant, "Double", &d, 8), LIBSH_OK);
    ASSERT_EQ(LibshPlantWriteByName(plant, "Text", text, sizeof text), LIBSH_OK);
    ASSERT_EQ(LibshPlantWriteByName(plant, "Block", block.data(), block.size()), LIBSH_OK);

    Buffer b = filled(0xEE);
    ASSERT_EQ(MemShReadVar(MemShGetIdentVarName("Byte"), b.data()), LIBSH_OK);
    EXPECT_EQ(b[0], 0x83);
    EXPECT_EQ(b[1], 0xEE) << "a byte read copies one byte";

    b = filled(0xEE);
    ASSERT_EQ(MemShReadVar(MemShGetIdentVarName("Double"), b.data()), LIBSH_OK);
    double got = 0;
    std::memcpy(&got, b.data(), 8);
    EXPECT_EQ(got, d);
    EXPECT_EQ(b[8], 0xEE) << "a double read copies eight bytes";

    b = filled(0xEE);
    ASSERT_EQ(MemShReadVar(MemShGetIdentVarName("Text"), b.data()), LIBSH_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data()), text);

    b = filled(0xEE);
    ASSERT_EQ(MemShReadVar(MemShGetIdentVarName("Block"), b.data()), LIBSH_OK);
    EXPECT_EQ(b, block);
}

// Texts are cut so that they always end in a zero within the capacity; shorter values clear the
// rest of what a longer one left.
TEST_F(ReaderTest, TextWritesAreCutAndTerminated)
{
    struct Case {
        const char* var;
        const char* written;
        const char* expected;
    } cases[] = {
        {"ShortText", "abcdef", "abc"},  // capacity 4 holds three bytes and the terminator
        {"ShortText", "ab", "ab"},
        {"Text", "long text first", "long text first"},
        {"Text", "x", "x"},  // the tail of the longer text is gone
        {"Text", "", ""},
    };
    createPlant();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    for (const Case& c : cases) {
        Buffer in{};
        std::strncpy(reinterpret_cast<char*>(in.data()), c.written, in.size() - 1);
        int32_t id = MemShGetIdentVarName(c.var);
        ASSERT_EQ(MemShWriteVar(id, in.data()), LIBSH_OK) << c.var << " " << c.written;
        Buffer out = filled(0xEE);
        ASSERT_EQ(LibshPlantRead(plant, id, out.data(), nullptr), LIBSH_OK);
        EXPECT_STREQ(reinterpret_cast<const char*>(out.data()), c.expected)
            << c.var << " " << c.written;
        LibshVarInfo info{};
        ASSERT_EQ(LibshPlantVarInfo(plant, id, &info), LIBSH_OK);
        EXPECT_EQ(std::memchr(out.data(), 0, info.capacity) != nullptr, true);
    }
}

// A failed read leaves the buffer as it was; each failure has its own code.
TEST_F(ReaderTest, FailedReadsReportTheirCodeAndKeepTheBuffer)
{
    createPlant();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    int32_t id = MemShGetIdentVarName("Double");
    double d = 42.0;
    ASSERT_EQ(LibshPlantWrite(plant, id, &d, 8), LIBSH_OK);
    ASSERT_EQ(LibshPlantSetOffline(plant, id, 1), LIBSH_OK);

    struct Case {
        const char* what;
        int32_t ident;
        int32_t code;
    } cases[] = {
        {"offline", id, LIBSH_E_OFFLINE},
        {"identifier 0", 0, LIBSH_E_BAD_IDENT},
        {"negative identifier", -3, LIBSH_E_BAD_IDENT},
        {"past the table", 6, LIBSH_E_BAD_IDENT},
    };
    for (const Case& c : cases) {
        Buffer b = filled(0x5A);
        EXPECT_EQ(MemShReadVar(c.ident, b.data()), c.code) << c.what;
        EXPECT_EQ(b, filled(0x5A)) << c.what;
    }
    EXPECT_EQ(MemShReadVar(id, nullptr), LIBSH_E_BAD_ARG);

    // The plant still sees the value, and the variable reads again once back online.
    Buffer b{};
    EXPECT_EQ(LibshPlantRead(plant, id, b.data(), nullptr), LIBSH_OK);
    ASSERT_EQ(LibshPlantSetOffline(plant, id, 0), LIBSH_OK);
    b = filled(0);
    ASSERT_EQ(MemShReadVar(id, b.data()), LIBSH_OK);
    double got = 0;
    std::memcpy(&got, b.data(), 8);
    EXPECT_EQ(got, 42.0);
}

TEST_F(ReaderTest, ReadsFailWhileThePlantIsAwayAndResumeWhenItComesBack)
{
    createPlant();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    int32_t dbl = MemShGetIdentVarName("Double");
    int32_t txt = MemShGetIdentVarName("Text");
    ASSERT_EQ(dbl, 2);

    LibshPlantDestroy(plant);
    plant = nullptr;
    Buffer b = filled(0x11);
    EXPECT_EQ(MemShReadVar(dbl, b.data()), LIBSH_E_NO_PLANT);
    EXPECT_EQ(MemShWriteVar(txt, b.data()), LIBSH_E_NO_PLANT);
    EXPECT_EQ(b, filled(0x11));

    // The plant comes back with another table order: the old identifiers still name their variables.
    std::vector<LibshVarSpec> reordered = {
        {"Text", LIBSH_TYPE_TEXT, 64},
        {"Extra", LIBSH_TYPE_BYTE, 1},
        {"Double", LIBSH_TYPE_DOUBLE, 8},
    };
    createPlant(reordered);
    double d = 7.25;
    ASSERT_EQ(LibshPlantWriteByName(plant, "Double", &d, 8), LIBSH_OK);
    ASSERT_EQ(MemShReadVar(dbl, b.data()), LIBSH_OK);
    double got = 0;
    std::memcpy(&got, b.data(), 8);
    EXPECT_EQ(got, 7.25);
    // Identifier 3 was "Text"; in the new table index 3 is "Double", and "Text" is first.
    ASSERT_EQ(LibshPlantWriteByName(plant, "Text", "back", 5), LIBSH_OK);
    ASSERT_EQ(MemShReadVar(txt, b.data()), LIBSH_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data()), "back");
    EXPECT_EQ(MemShClose(), 1);
}

TEST_F(ReaderTest, RememberedNameMissingFromTheNewTableFails)
{
    createPlant();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    int32_t shortText = MemShGetIdentVarName("ShortText");
    ASSERT_NE(shortText, 0);
    std::vector<LibshVarSpec> other = {{"Byte", LIBSH_TYPE_BYTE, 1},
                                       {"A", LIBSH_TYPE_BYTE, 1},
                                       {"B", LIBSH_TYPE_BYTE, 1},
                                       {"C", LIBSH_TYPE_BYTE, 1},
                                       {"D", LIBSH_TYPE_BYTE, 1}};
    createPlant(other);
    Buffer b = filled(0x22);
    // Index 5 exists in the new table but is "D", not the variable this identifier was given for.
    EXPECT_EQ(MemShReadVar(shortText, b.data()), LIBSH_E_BAD_IDENT);
    EXPECT_EQ(b, filled(0x22));

    // A later plant that holds the name again: the identifier reads it at the first call, though
    // the table it last failed against never held it.
    createPlant();
    ASSERT_EQ(LibshPlantWriteByName(plant, "ShortText", "abc", 4), LIBSH_OK);
    EXPECT_EQ(MemShReadVar(shortText, b.data()), LIBSH_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data()), "abc");
}

TEST_F(ReaderTest, PlantCreationRefusesALivePlantAndBadTables)
{
    createPlant();
    LibshPlant* second = nullptr;
    const auto& vars = sampleVars();
    EXPECT_EQ(LibshPlantCreate(nullptr, vars.data(), int32_t(vars.size()), &second),
              LIBSH_E_EXISTS);
    EXPECT_EQ(second, nullptr);

    std::string longName(LIBSH_MAX_NAME, 'n');
    struct Case {
        const char* what;
        std::vector<LibshVarSpec> vars;
    } cases[] = {
        {"duplicate", {{"A", LIBSH_TYPE_BYTE, 1}, {"A", LIBSH_TYPE_DOUBLE, 8}}},
        {"empty name", {{"", LIBSH_TYPE_BYTE, 1}}},
        {"null name", {{nullptr, LIBSH_TYPE_BYTE, 1}}},
        {"long name", {{longName.c_str(), LIBSH_TYPE_BYTE, 1}}},
        {"unknown type", {{"A", 9, 1}}},
        {"capacity 0", {{"A", LIBSH_TYPE_TEXT, 0}}},
        {"capacity 65", {{"A", LIBSH_TYPE_BLOCK, 65}}},
        {"no variables", {}},
    };
    std::string other = uniqueSegment();
    for (const Case& c : cases) {
        LibshPlant* p = nullptr;
        EXPECT_EQ(LibshPlantCreate(other.c_str(), c.vars.data(), int32_t(c.vars.size()), &p),
                  LIBSH_E_BAD_SPEC)
            << c.what;
        EXPECT_EQ(p, nullptr);
    }
    LibshPlant* p = nullptr;
    EXPECT_EQ(LibshPlantCreate("no-slash", vars.data(), 1, &p), LIBSH_E_BAD_SPEC);
    EXPECT_EQ(LibshPlantCreate("/a/b", vars.data(), 1, &p), LIBSH_E_BAD_SPEC);
}

TEST_F(ReaderTest, AttachedToolSeesValuesOfflineMarksAndChanges)
{
    createPlant();
    LibshPlant* tool = nullptr;
    ASSERT_EQ(LibshPlantAttach(nullptr, &tool), LIBSH_OK);
    EXPECT_EQ(LibshPlantCount(tool), 5);
    unsigned char v = 9;
    ASSERT_EQ(LibshPlantWriteByName(tool, "Byte", &v, 1), LIBSH_OK);
    ASSERT_EQ(LibshPlantWriteByName(tool, "Byte", &v, 1), LIBSH_OK);
    ASSERT_EQ(LibshPlantSetOffline(tool, 1, 1), LIBSH_OK);
    LibshVarInfo info{};
    ASSERT_EQ(LibshPlantVarInfo(plant, 1, &info), LIBSH_OK);
    EXPECT_STREQ(info.name, "Byte");
    EXPECT_EQ(info.type, LIBSH_TYPE_BYTE);
    EXPECT_EQ(info.offline, 1);
    EXPECT_EQ(info.changes, 2u);
    EXPECT_EQ(LibshPlantIsCurrent(tool), 1);
    ASSERT_EQ(LibshPlantHeartbeat(plant), LIBSH_OK);
    EXPECT_EQ(LibshPlantHeartbeatCount(tool), 1u);
    // Its plant goes: the tool's handle is no longer the served segment.
    LibshPlantDestroy(plant);
    plant = nullptr;
    EXPECT_EQ(LibshPlantIsCurrent(tool), 0);
    LibshPlantDestroy(tool);
    EXPECT_EQ(LibshPlantAttach(nullptr, &tool), LIBSH_E_NO_PLANT);
}

}  // namespace
}  // namespace libshtest
