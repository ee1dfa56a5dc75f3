#pragma once
// The start-up and finalization sequences run in this process, as the program runs them when no
// window follows: a program folder of the test's own, the clock at 09:05:03.007 and every pause of
// the status copy counted instead of waited.

#include <gtest/gtest.h>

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

namespace konsivo::startuptest {

using test::readFile;
using test::statusLine;
using test::writeFile;
using Lines = std::vector<std::string>;

// The status copy's pause after each attempt.
inline std::vector<int> pauses(int attempts)
{
    return std::vector<int>(std::size_t(attempts), 100);
}

class StartupInProcess : public test::InProcessStart {
protected:
    void SetUp() override
    {
        InProcessStart::SetUp();
        setSleepForTesting([this](int ms) { sleeps.push_back(ms); });
    }

    // Paths in the system's own form (Windows' program takes them so from its folder and INI).
    static std::string under(const std::string& base, const std::string& name)
    {
        return (std::filesystem::path(base) / name).make_preferred().string();
    }
    std::string path(const std::string& name) const { return under(folder, name); }
    std::string iniPath() const { return path("konsivo.ini"); }
    std::string logPath() const { return path("data/konsivo.log"); }
    std::string statusFile() const { return under(root, "status/konsivo.sta"); }
    std::string settingsFile() const { return under(root, "konsivo-settings.ini"); }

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

}  // namespace konsivo::startuptest
