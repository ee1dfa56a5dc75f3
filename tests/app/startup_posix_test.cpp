// Start-ups in a folder that POSIX lets be what Windows does not: the working directory deleted
// under the process, a symbolic link that leads into a folder that is not there. Linux's alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup_fixture.h"

namespace konsivo::startuptest {
namespace {

// A working directory deleted before the start: the relative paths are logged and used as they are
// configured (never an empty name) and fail as a missing file would.
TEST_F(StartupInProcess, ADeletedWorkingDirectoryLeavesRelativePathsAsConfigured)
{
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string gone = root + "/gone";
    std::filesystem::create_directories(gone + "/status");
    writeFile(iniPath(),
              "[General]\r\nStatusFilePath=status/k.sta\r\n"
              "SettingsPath=./k-settings.ini\r\n");
    std::filesystem::current_path(gone);
    std::filesystem::remove_all(gone);
    const StartupResult result = run();
    std::filesystem::current_path(before);
    EXPECT_EQ(result, StartupResult::FatalStop);  // no plant
    const Lines messages = logMessages();
    ASSERT_EQ(messages.size(), 11u);
    EXPECT_EQ(Lines(messages.begin() + 2, messages.begin() + 6),
              (Lines{"StatusFileName status/k.sta", statusLine(1, 10), "#  unwritten status",
                     "SettingsFileName ./k-settings.ini"}));
    EXPECT_EQ(Lines(messages.begin() + 7, messages.end()),
              (Lines{"finalization", "MemShClose 0", statusLine(4, 10), "#  unwritten status"}));
    EXPECT_EQ(sleeps, pauses(20));
    EXPECT_NE(readFile(iniPath()).find("\r\nCountFile=1\r\n"), std::string::npos);
    EXPECT_FALSE(test::exists(gone));
}

// The folder's lock is a guard, not a prerequisite: one that cannot be taken (here its name leads
// into a folder that is not there) is logged and the start goes on as it would with it.
TEST_F(StartupInProcess, ALockThatCannotBeTakenIsLoggedAndTheStartGoesOn)
{
    startPlant();
    std::filesystem::create_directories(root + "/status");
    std::filesystem::create_directories(path("data"));
    std::filesystem::create_symlink(root + "/gone/konsivo.lock", path("data/konsivo.lock"));
    writeIni();
    EXPECT_EQ(run(), StartupResult::Completed);
    const Lines messages = logMessages();
    ASSERT_EQ(messages.size(), 22u);
    EXPECT_EQ(Lines(messages.begin(), messages.begin() + 4),
              (Lines{"LogFileName " + logPath(),
                     "# Instance lock " + path("data/konsivo.lock") + ": No such file or directory",
                     "IniFile  " + iniPath(), "StatusFileName " + statusFile()}));
    EXPECT_EQ(Lines(messages.end() - 5, messages.end()),
              (Lines{statusLine(2, 1), "***", "finalization", "MemShClose 1", statusLine(4, 1)}));
}

}  // namespace
}  // namespace konsivo::startuptest
