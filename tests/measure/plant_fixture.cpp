/*
 * Gives each test its own shared plant segment, temporary directory and log, and opens the link
 * under test against them. A test then changes plant values from the plant's side, advances a
 * simulated clock tick by tick, and checks the form, the beeps or the log. Set-up creates the
 * segment before the link opens; tear-down closes the link before destroying it.
 */
#include "plant_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/file_names.h"
#include "files/log.h"
#include "measure/polling_tick.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "tools/plant_variables.h"

namespace konsivo::testing_support {

namespace {

// Together with the process id this keeps names apart, both between tests in one process and
// between test processes running at once.
std::atomic<int> counter{0};

}  // namespace

void PlantFixture::SetUp()
{
    const int n = counter++;
    const std::string segment =
        "/konsivo-test-" + std::to_string(getpid()) + "-" + std::to_string(n);
    setenv("LIBSH_SEGMENT", segment.c_str(), 1);
    ASSERT_EQ(LibshPlantCreate(segment.c_str(), PlantVariables, PlantVariableCount, &plant_),
              LIBSH_OK);

    dir_ = (std::filesystem::temp_directory_path() /
            ("konsivo-measure-" + std::to_string(getpid()) + "-" + std::to_string(n)))
               .string();
    // A process id can be reused, so a directory left by an earlier run may bear the same name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    fileNames().LogFileName = dir_ + "/konsivo.log";
    CreateLogFile();

    linkResetForTesting();
    ASSERT_EQ(linkOpen(dir_ + "/konsivo.bin"), 1);
    for (int i = 0; i < VarCount; ++i) {
        const Var v = static_cast<Var>(i);
        ASSERT_GT(linkIdentify(v), 0) << varName(v);
    }
    // As start-up does it: the batch buffers come right after the identifiers.
    for (Var v : {Var::G_Mixer1_Recipe_Code, Var::G_Mixer1_Order_Code, Var::G_Mixer1_Batch_State,
                  Var::G_Mixer1_Batch_Volume})
        linkAllocateBuffer(v);

    setTickSourceForTesting([this] { return now; });
    setBeepHandler([this](int frequency, int ms) {
        ++beeps;
        lastBeepFrequency = frequency;
        lastBeepMs = ms;
    });
}

void PlantFixture::TearDown()
{
    // Both handlers capture this fixture, so they are replaced before it is destroyed.
    setTickSourceForTesting({});
    setBeepHandler({});
    linkClose();
    linkResetForTesting();
    LibshPlantDestroy(plant_);
    plant_ = nullptr;
    // With an error code, a failed removal does not throw out of the tear-down.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void PlantFixture::setByte(Var v, std::uint8_t value)
{
    ASSERT_EQ(LibshPlantWriteByName(plant_, varName(v), &value, 1), LIBSH_OK);
}

void PlantFixture::setDouble(Var v, double value)
{
    ASSERT_EQ(LibshPlantWriteByName(plant_, varName(v), &value, sizeof value), LIBSH_OK);
}

void PlantFixture::setText(Var v, const std::string& text)
{
    // The extra byte is the terminating zero: "57" writes three bytes, which ends the text even
    // over a longer old one.
    ASSERT_EQ(LibshPlantWriteByName(plant_, varName(v), text.c_str(), text.size() + 1),
              LIBSH_OK);
}

std::string PlantFixture::text(Var v)
{
    // One zeroed byte beyond the largest value keeps the text terminated.
    char buffer[LIBSH_MAX_VALUE + 1] = {};
    EXPECT_EQ(LibshPlantReadByName(plant_, varName(v), buffer, nullptr), LIBSH_OK);
    return buffer;
}

void PlantFixture::setOffline(Var v, bool offline)
{
    const int32_t ident = LibshPlantIdent(plant_, varName(v));
    ASSERT_EQ(LibshPlantSetOffline(plant_, ident, offline ? 1 : 0), LIBSH_OK);
}

void PlantFixture::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        // The clock moves first, so the handler sees the new time: three ticks of 50 ms run at 50,
        // 100 and 150 ms past the start.
        now += Timer1IntervalMs;
        Timer1Timer(form);
    }
}

std::vector<std::string> PlantFixture::logLines() const
{
    std::ifstream in(fileNames().LogFileName, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int PlantFixture::logLinesNaming(const std::string& name) const
{
    // An offline variable's read reports LIBSH_E_OFFLINE.
    const std::string expected =
        " - # Error MemShReadVar (" + std::to_string(LIBSH_E_OFFLINE) + ") " + name;
    int n = 0;
    for (const std::string& line : logLines())
        n += line.size() >= expected.size() &&
             line.compare(line.size() - expected.size(), expected.size(), expected) == 0;
    return n;
}

}  // namespace konsivo::testing_support
