// The window's preparation as the program runs it beside start-up, in this process: a program
// folder of the test's own, every pause of the status copy counted instead of waited, and the
// preparation's steps the test's own, which see those pauses.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/in_process_start.h"
#include "app/program.h"
#include "files/file_names.h"
#include "files/log.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"
#include "platform/clock.h"
#include "support/in_process_plant.h"
#include "support/segment_name.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using Steps = std::vector<BackgroundSteps::Step>;
using Strings = std::vector<std::string>;

// Long enough never to end a wait on a sound run; a broken order shows as a step that gave up.
constexpr std::chrono::seconds StepPatience{30};

class ProgramPreparation : public test::InProcessStart {
protected:
    void SetUp() override
    {
        InProcessStart::SetUp();
        std::filesystem::create_directories(folder + "/status");
        setSleepForTesting([this](int) {
            {
                std::lock_guard lock(mutex);
                ++pauses;
            }
            paused.notify_all();
        });
    }

    void writeIni(const std::string& general)
    {
        test::writeFile(folder + "/konsivo.ini", "[General]\r\n" + general);
    }

    // From a step: true once start-up (or finalization) has paused count times.
    bool awaitPauses(int count)
    {
        std::unique_lock lock(mutex);
        return paused.wait_for(lock, StepPatience, [&] { return pauses >= count; });
    }
    void record(const std::string& what)
    {
        std::lock_guard lock(mutex);
        done.push_back(what);
    }
    Strings recorded()
    {
        std::lock_guard lock(mutex);
        return done;
    }

    int run(Steps steps, bool& windowShown, Strings& doneAtWindow)
    {
        return runProgram(
            [&](const StartupValues&, const EndWithoutDisplay&) {
                windowShown = true;
                doneAtWindow = recorded();
                return WindowEnd::Closed;
            },
            std::move(steps), folder + "/konsivo.bin");
    }

    std::mutex mutex;
    std::condition_variable paused;
    int pauses = 0;
    Strings done;
};

TEST_F(ProgramPreparation, RunsWhileStartUpWaitsAndIsDoneBeforeTheWindow)
{
    startPlant();
    writeIni("StatusFilePath=" + root + "/status/k.sta\r\nSettingsPath=" + root + "/s.ini\r\n");
    bool windowShown = false;
    Strings doneAtWindow;
    // Each step waits for a pause of start-up's: run ahead of start-up instead of beside it,
    // they would give up.
    const int code = run(Steps{
                             [&] { record(awaitPauses(1) ? "during status 1" : "gave up"); },
                             [&] { record(awaitPauses(2) ? "during status 2" : "gave up"); },
                         },
                         windowShown, doneAtWindow);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(doneAtWindow, (Strings{"during status 1", "during status 2"}));
}

TEST_F(ProgramPreparation, AStartUpThatStopsSkipsWhatHasNotBegunAndWaitsOnlyAfterFinalization)
{
    writeIni("");  // no status file path: start-up stops before its first pause
    // Start-up's first log line waits until the first step has begun, so that one is running
    // when start-up stops.
    bool begun = false;
    setTimeOfDaySourceForTesting([&] {
        std::unique_lock lock(mutex);
        paused.wait_for(lock, StepPatience, [&] { return begun; });
        return TimeOfDay{9, 5, 3, 7};
    });
    bool windowShown = false;
    Strings doneAtWindow;
    // The first pause is finalization's: the step running ends beside it, the next never begins.
    const int code = run(Steps{
                             [&] {
                                 {
                                     std::lock_guard lock(mutex);
                                     begun = true;
                                 }
                                 paused.notify_all();
                                 record(awaitPauses(1) ? "beside finalization" : "gave up");
                             },
                             [&] { record("after the stop"); },
                         },
                         windowShown, doneAtWindow);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(recorded(), (Strings{"beside finalization"}));
}

}  // namespace
}  // namespace konsivo
