#pragma once
// A test's own segment name and a small plant to serve it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "libsh/libsh.h"
#include "libsh/libsh_plant.h"
#include "support/segment_name.h"
#include "support/test_system.h"

namespace libshtest {

using konsivo::test::uniqueSegment;

inline const std::vector<LibshVarSpec>& sampleVars()
{
    static const std::vector<LibshVarSpec> vars = {
        {"Byte", LIBSH_TYPE_BYTE, 1},      {"Double", LIBSH_TYPE_DOUBLE, 8},
        {"Text", LIBSH_TYPE_TEXT, 64},     {"Block", LIBSH_TYPE_BLOCK, 64},
        {"ShortText", LIBSH_TYPE_TEXT, 4},
    };
    return vars;
}

// Every test gets a segment name of its own in LIBSH_SEGMENT and leaves neither a link nor a
// segment behind.
class SegmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        segment = uniqueSegment();
        konsivo::test::setEnv("LIBSH_SEGMENT", segment);
    }
    void TearDown() override
    {
        MemShClose();
        LibshPlantDestroy(plant);
        konsivo::test::removeSegmentName(segment);
    }
    void createPlant(const std::vector<LibshVarSpec>& vars = sampleVars())
    {
        LibshPlantDestroy(plant);
        plant = nullptr;
        ASSERT_EQ(LibshPlantCreate(nullptr, vars.data(), int32_t(vars.size()), &plant), LIBSH_OK);
    }

    std::string segment;
    LibshPlant* plant = nullptr;
};

}  // namespace libshtest
