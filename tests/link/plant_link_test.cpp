// The ten variables against a plant served from the test's own process, with the real log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "files/file_names.h"
#include "files/log.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"
#include "link/plant_variables.h"
#include "support/segment_name.h"
#include "support/temp_dir.h"
#include "support/test_system.h"

namespace konsivo {
namespace {

class PlantLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        segment = test::uniqueSegment();
        test::setEnv("LIBSH_SEGMENT", segment);
        fileNames().LogFileName = dir.file("konsivo.log");
        createLogFile();
        linkResetForTesting();
        ASSERT_EQ(LibshPlantCreate(nullptr, PlantSpecs.data(), VarCount, &plant), LIBSH_OK);
        test::provideLibshIn(dir.path());
        ASSERT_EQ(linkOpen(dir.file("konsivo.bin")), 1);
        for (const PlantVariable& p : PlantVariables)
            linkIdentify(p.var);
    }
    void TearDown() override
    {
        linkClose();
        LibshPlantDestroy(plant);
        test::removeSegmentName(segment);
    }
    std::string log() const { return test::readFile(fileNames().LogFileName); }
    void plantSet(Var v, const void* value, std::size_t size)
    {
        ASSERT_EQ(LibshPlantWriteByName(plant, varName(v), value, size), LIBSH_OK);
    }
    std::string plantText(Var v)
    {
        char b[LIBSH_MAX_VALUE] = {};
        EXPECT_EQ(LibshPlantReadByName(plant, varName(v), b, nullptr), LIBSH_OK);
        return b;
    }

    std::string segment;
    test::TempDir dir;
    LibshPlant* plant = nullptr;
};

TEST_F(PlantLinkTest, IdentifiesTheTenVariablesInTableOrder)
{
    // Identifiers count from 1, which leaves 0 for "not identified". SetUp has already identified
    // every variable, so this also checks that asking again gives the same number.
    for (int i = 0; i < VarCount; ++i)
        EXPECT_EQ(linkIdentify(static_cast<Var>(i)), i + 1) << varName(static_cast<Var>(i));
}

TEST_F(PlantLinkTest, TestedReadsFillTheBuffersTheTickUses)
{
    // 128 does not fit a signed byte: a buffer read as signed would give -128.
    unsigned char on = 1, degree = 128;
    double value = 57.5;
    plantSet(Var::GI_Mixer1_on, &on, 1);
    plantSet(Var::W_Consistency_Degree, &degree, 1);
    plantSet(Var::G_Mixer1_Consistency_Display, &value, 8);
    EXPECT_TRUE(linkReadTested(Var::GI_Mixer1_on));
    EXPECT_TRUE(linkReadTested(Var::W_Consistency_Degree));
    EXPECT_TRUE(linkReadTested(Var::G_Mixer1_Consistency_Display));
    EXPECT_EQ(linkByte(Var::GI_Mixer1_on), 1);
    EXPECT_EQ(linkByte(Var::W_Consistency_Degree), 128);
    EXPECT_EQ(linkDouble(Var::G_Mixer1_Consistency_Display), 57.5);
    EXPECT_EQ(log().find("# Error"), std::string::npos);
}

// The line the log gets, and the buffer keeping the last good value, for each way a read fails.
TEST_F(PlantLinkTest, FailedReadLogsItsLineAndKeepsTheBuffer)
{
    double good = 41.0;
    plantSet(Var::G_Mixer1_Consistency_Display, &good, 8);
    ASSERT_TRUE(linkReadTested(Var::G_Mixer1_Consistency_Display));
    // Written after the good read, so a failed read that still touched the buffer would show 99
    // instead of 41.
    double later = 99.0;
    plantSet(Var::G_Mixer1_Consistency_Display, &later, 8);

    ASSERT_EQ(LibshPlantSetOffline(plant, 2, 1), LIBSH_OK);
    EXPECT_FALSE(linkReadTested(Var::G_Mixer1_Consistency_Display));
    EXPECT_EQ(linkDouble(Var::G_Mixer1_Consistency_Display), 41.0);
    // The number in brackets tells the failures apart: 7 here, 2 once the plant is gone, 3 for a
    // variable without an identifier.
    EXPECT_NE(log().find(" - # Error MemShReadVar (7) G_Mixer1_Consistency_Display\r\n"),
              std::string::npos)
        << log();

    // The plant goes away altogether.
    LibshPlantDestroy(plant);
    // Keeps TearDown from destroying the same plant a second time.
    plant = nullptr;
    EXPECT_FALSE(linkReadTested(Var::W_Consistency_Degree));
    EXPECT_NE(log().find(" - # Error MemShReadVar (2) W_Consistency_Degree\r\n"), std::string::npos)
        << log();
    // This variable was not read before in this test, so the value kept is the initial 0.
    EXPECT_EQ(linkByte(Var::W_Consistency_Degree), 0);
}

TEST_F(PlantLinkTest, UnidentifiedVariableFailsWithItsCode)
{
    linkResetForTesting();  // identifiers forgotten: 0
    EXPECT_FALSE(linkReadTested(Var::GI_Mixer1_on));
    EXPECT_NE(log().find(" - # Error MemShReadVar (3) GI_Mixer1_on\r\n"), std::string::npos)
        << log();
}

TEST_F(PlantLinkTest, BatchReadsUseTheirOwnBuffers)
{
    // Only the four batch variables wait for their buffer.
    for (const PlantVariable& p : PlantVariables)
        EXPECT_EQ(linkHasBuffer(p.var), !p.batch) << p.name;
    linkAllocateBuffer(Var::G_Mixer1_Order_Code);
    EXPECT_TRUE(linkHasBuffer(Var::G_Mixer1_Order_Code));
    // The sizes count the terminating zero: 10 characters and 1 here, 6 and 1 for the recipe code.
    plantSet(Var::G_Mixer1_Order_Code, "ORDER-4711", 11);
    plantSet(Var::G_Mixer1_Recipe_Code, "C25/30", 7);
    // linkRead reports success as 0, unlike linkReadTested, which returns true.
    EXPECT_EQ(linkRead(Var::G_Mixer1_Order_Code), 0);
    EXPECT_EQ(linkRead(Var::G_Mixer1_Recipe_Code), 0);  // allocated on demand
    EXPECT_EQ(linkBytes(Var::G_Mixer1_Order_Code).substr(0, 11),
              std::string_view("ORDER-4711", 11));
    EXPECT_EQ(linkBytes(Var::G_Mixer1_Recipe_Code).substr(0, 7), std::string_view("C25/30", 7));
    // The view spans the whole buffer, not just the text in it.
    EXPECT_EQ(linkBytes(Var::G_Mixer1_Order_Code).size(), 64u);
}

TEST_F(PlantLinkTest, TextsReachThePlantZeroTerminated)
{
    struct Case {
        Var var;
        std::string written;
        std::string stored;
    } cases[] = {
        {Var::W_Consistency_T1, "57\xB0/30s", "57\xB0/30s"},
        {Var::W_Consistency_T2, "-3\xB0/45s", "-3\xB0/45s"},
        {Var::W_Consistency_T3, std::string(80, 'x'),
         std::string(63, 'x')},  // 63 bytes and the zero
        {Var::W_Consistency_T1, "", ""},  // the run start's empty text
    };
    // The cases run in order on one plant, so the last finds the first case's text in T1 and must
    // empty it.
    for (const Case& c : cases) {
        linkWriteText(c.var, c.written);
        EXPECT_EQ(plantText(c.var), c.stored) << varName(c.var);
    }
}

}  // namespace
}  // namespace konsivo
