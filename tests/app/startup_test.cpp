// The start-up and finalization sequences run in this process, as the program runs them when no
// window follows: a program folder of the test's own, the clock at 09:05:03.007 and every pause of
// the status copy counted instead of waited. The main INI file's variants are taken here; the
// whole program keeps one run for each behaviour (program_test.cpp).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/finalization.h"
#include "app/in_process_start.h"
#include "app/startup.h"
#include "files/file_names.h"
#include "files/log.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"
#include "platform/clock.h"
#include "support/in_process_plant.h"
#include "support/log_text.h"
#include "support/segment_name.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using test::readFile;
using test::statusLine;
using test::writeFile;
using Lines = std::vector<std::string>;

// The status copy's pause after each attempt.
std::vector<int> pauses(int attempts) { return std::vector<int>(std::size_t(attempts), 100); }

class StartupInProcess : public test::InProcessStart {
protected:
    void SetUp() override
    {
        InProcessStart::SetUp();
        setSleepForTesting([this](int ms) { sleeps.push_back(ms); });
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::string iniPath() const { return path("konsivo.ini"); }
    std::string logPath() const { return path("data/konsivo.log"); }
    std::string statusFile() const { return root + "/status/konsivo.sta"; }
    std::string settingsFile() const { return root + "/konsivo-settings.ini"; }

    void writeIni(const std::string& more = "")
    {
        writeFile(iniPath(),
                  "[General]\r\nStatusFilePath=" + statusFile() +
                      "\r\nSettingsPath=" + settingsFile() + "\r\n" + more);
    }
    // Start-up, then finalization, as a start that opens no window runs them.
    StartupResult run()
    {
        sleeps.clear();
        StartupValues values;
        InstanceLock instance;
        takeInstanceLock(instance, path("konsivo.bin"));
        const StartupResult result = runStartup(values, path("konsivo.bin"), instance);
        runFinalization();
        return result;
    }

    // The log's messages after the hyphen line, each line checked for its count and time stamp.
    Lines logMessages() const { return test::fixedClockMessages(readFile(logPath())); }

    // The ten Ident lines from index at, in start-up's order, each with its own identifier.
    static void expectIdentLines(const Lines& messages, std::size_t at)
    {
        ASSERT_GE(messages.size(), at + VarCount);
        std::vector<int> idents;
        for (int i = 0; i < VarCount; ++i) {
            const std::string prefix = std::string("Ident ") + varName(static_cast<Var>(i)) + " - ";
            const std::string& m = messages[at + std::size_t(i)];
            ASSERT_EQ(m.rfind(prefix, 0), 0u) << m;
            const int ident = std::stoi(m.substr(prefix.size()));
            EXPECT_GE(ident, 1) << m;
            for (int seen : idents)
                EXPECT_NE(ident, seen) << m;
            idents.push_back(ident);
        }
    }

    std::vector<int> sleeps;
};

TEST_F(StartupInProcess, WithoutAStatusFilePathStopsBeforeAnythingIsCounted)
{
    struct Case {
        const char* note;
        const char* ini;  // nullptr: there is no main INI file
    };
    const Case cases[] = {
        {"no main INI file", nullptr},
        {"no key", "[General]\r\nSettingsPath=s.ini\r\n[S_Consistency]\r\nCountFile=3\r\n"},
        {"empty", "[General]\r\nStatusFilePath=\r\nSettingsPath=s.ini\r\n"},
        {"quotes around nothing", "[General]\r\nStatusFilePath=\"\"\r\n"},
        {"commented out", "[General]\r\n;StatusFilePath=/srv/k.sta\r\n"},
        {"in another section", "[Other]\r\nStatusFilePath=/srv/k.sta\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::filesystem::remove(iniPath());
        if (c.ini)
            writeFile(iniPath(), c.ini);
        EXPECT_EQ(run(), StartupResult::FatalStop);
        EXPECT_EQ(logMessages(),
                  (Lines{
                      "LogFileName " + logPath(),
                      c.ini ? "IniFile  " + iniPath() : "# IniFile not found " + iniPath(),
                      "# Not found StatusFilePath in [General]",
                      "finalization",
                      "MemShClose 0",
                      statusLine(4, 10),  // no status file name: ten attempts
                      "#  unwritten status",
                  }));
        EXPECT_EQ(sleeps, pauses(10));
        if (c.ini)
            EXPECT_EQ(readFile(iniPath()), c.ini);
        else
            EXPECT_FALSE(test::exists(iniPath())) << "nothing is written to a missing file";
        EXPECT_FALSE(test::exists(path("data/konsivo.wrk")));
    }
}

TEST_F(StartupInProcess, CountFileCountsEveryStartThatReachesIt)
{
    struct Case {
        const char* note;
        const char* entry;  // the CountFile line before the start, or "" for none
        const char* after;  // after the start
    };
    const Case cases[] = {
        {"missing", "", "CountFile=1"},
        {"a number", "CountFile=41\r\n", "CountFile=42"},
        {"hexadecimal", "CountFile=$10\r\n", "CountFile=17"},
        {"not a number", "CountFile=forty\r\n", "CountFile=1"},
        {"empty", "CountFile=\r\n", "CountFile=1"},
        {"the top of the 32-bit range", "CountFile=2147483647\r\n", "CountFile=-2147483648"},
    };
    std::filesystem::create_directories(root + "/status");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        writeIni(std::string("[S_Consistency]\r\n") + c.entry + "[Position]\r\nLeft=5\r\n");
        ASSERT_EQ(run(), StartupResult::FatalStop);  // no plant
        const std::string ini = readFile(iniPath());
        EXPECT_NE(ini.find(std::string("\r\n") + c.after + "\r\n[Position]"), std::string::npos)
            << ini;
        EXPECT_EQ(sleeps, pauses(2)) << "status 1 and 4, each copied at the first attempt";
    }
    // A second start counts on from the first.
    ASSERT_EQ(run(), StartupResult::FatalStop);
    EXPECT_NE(readFile(iniPath()).find("\r\nCountFile=-2147483647\r\n"), std::string::npos);
}

TEST_F(StartupInProcess, AMissingStatusDirectoryCostsTenAttemptsAndTheStartGoesOn)
{
    writeIni();  // status/ is not created
    EXPECT_EQ(run(), StartupResult::FatalStop);  // no plant
    const Lines messages = logMessages();
    ASSERT_EQ(messages.size(), 11u);
    EXPECT_EQ(Lines(messages.begin() + 2, messages.begin() + 6),
              (Lines{"StatusFileName " + statusFile(), statusLine(1, 10), "#  unwritten status",
                     "SettingsFileName " + settingsFile()}));
    EXPECT_EQ(messages[6].rfind("# Error MemShOpen ", 0), 0u) << messages[6];
    EXPECT_EQ(Lines(messages.begin() + 7, messages.end()),
              (Lines{"finalization", "MemShClose 0", statusLine(4, 10), "#  unwritten status"}));
    EXPECT_EQ(sleeps, pauses(20));
    EXPECT_FALSE(test::exists(path("data/konsivo.wrk")));
    EXPECT_NE(readFile(iniPath()).find("\r\nCountFile=1\r\n"), std::string::npos);
}

TEST_F(StartupInProcess, WithAPlantAMissingStatusDirectoryDoesNotStopTheStart)
{
    startPlant();
    writeIni();  // status/ is not created
    EXPECT_EQ(run(), StartupResult::Completed);
    const Lines messages = logMessages();
    ASSERT_EQ(messages.size(), 24u);
    EXPECT_EQ(Lines(messages.begin() + 3, messages.begin() + 7),
              (Lines{statusLine(1, 10), "#  unwritten status", "SettingsFileName " + settingsFile(),
                     "MemShOpen 1"}));
    expectIdentLines(messages, 7);
    EXPECT_EQ(Lines(messages.begin() + 17, messages.end()),
              (Lines{statusLine(2, 10), "#  unwritten status", "***", "finalization",
                     "MemShClose 1", statusLine(4, 10), "#  unwritten status"}));
    EXPECT_EQ(sleeps, pauses(30));
    EXPECT_FALSE(test::exists(path("data/konsivo.wrk")));
}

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
}  // namespace konsivo
