// The start-up and finalization sequences run in this process, as the program runs them when no
// window follows: a program folder of the test's own, the clock at 09:05:03.007 and every pause of
// the status copy counted instead of waited. The main INI file's variants are taken here; the
// whole program keeps one run for each behaviour (program_posix_test.cpp).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup_fixture.h"

namespace konsivo::startuptest {
namespace {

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

}  // namespace
}  // namespace konsivo::startuptest
