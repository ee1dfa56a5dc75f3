#pragma once
// Start-up run in this process: a program folder of the test's own, its own segment, the clock at
// 09:05:03.007, and a plant made here on request. Every hook the fixture or the test sets (the
// clock, the status copy's pause, the link) is put back after the test.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "files/file_names.h"
#include "files/log.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"
#include "platform/clock.h"
#include "support/in_process_plant.h"
#include "support/segment_name.h"
#include "support/temp_dir.h"
#include "support/test_system.h"

namespace konsivo::test {

class InProcessStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::filesystem::canonical(dir.path()).string();
        folder = (std::filesystem::path(root) / "program").make_preferred().string();
        std::filesystem::create_directories(folder);
        segment = uniqueSegment();
        setEnv("LIBSH_SEGMENT", segment);
        provideLibshIn(folder);
        LogFailCount = 0;
        setTimeOfDaySourceForTesting([] { return TimeOfDay{9, 5, 3, 7}; });
    }
    void TearDown() override
    {
        if (plant)
            LibshPlantDestroy(plant);
        linkResetForTesting();
        setTimeOfDaySourceForTesting({});
        setSleepForTesting({});
        fileNames() = FileNames{};
        LogFailCount = 0;
    }

    // The plant konsivo-plant serves, made in this process under the test's segment.
    void startPlant()
    {
        const auto table = usualPlantTable();
        ASSERT_EQ(LibshPlantCreate(segment.c_str(), table.data(),
                                   static_cast<std::int32_t>(table.size()), &plant),
                  LIBSH_OK);
    }

    TempDir dir;
    std::string root;
    std::string folder;
    std::string segment;
    LibshPlant* plant = nullptr;
};

}  // namespace konsivo::test
