#pragma once
// A program folder: data/ with the log created, status/ for the status file, the main INI file
// and the settings file named (neither made), the clock at 09:05:03.007 and every wait counted
// instead of waited.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/log.h"
#include "platform/clock.h"
#include "support/log_text.h"
#include "support/temp_dir.h"

namespace konsivo::test {

class FilesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileNames& n = fileNames();
        n = FileNames{};
        n.DataDir = dir.file("data/");
        n.LogFileName = dir.file("data/konsivo.log");
        n.WorkFileName = dir.file("data/konsivo.wrk");
        n.StatusFileName = dir.file("status/konsivo.sta");
        n.IniFileName = dir.file("konsivo.ini");
        n.SettingsFileName = dir.file("settings.ini");
        std::filesystem::create_directories(dir.file("data"));
        std::filesystem::create_directories(dir.file("status"));
        LogFailCount = 0;
        setTimeOfDaySourceForTesting([] { return TimeOfDay{9, 5, 3, 7}; });
        setSleepForTesting([this](int ms) {
            sleeps.push_back(ms);
            if (onSleep)
                onSleep();
        });
        createLogFile();
    }
    void TearDown() override
    {
        setTimeOfDaySourceForTesting({});
        setSleepForTesting({});
        fileNames() = FileNames{};
        LogFailCount = 0;
    }

    // The log's lines without their CR LF; fails the test on a line without one.
    std::vector<std::string> logLines() const
    {
        std::string text = readFile(fileNames().LogFileName);
        std::vector<std::string> lines;
        std::size_t begin = 0;
        while (begin < text.size()) {
            std::size_t end = text.find("\r\n", begin);
            if (end == std::string::npos) {
                ADD_FAILURE() << "log line without CR LF: " << text.substr(begin);
                break;
            }
            lines.push_back(text.substr(begin, end - begin));
            begin = end + 2;
        }
        return lines;
    }

    // The messages of the log's lines after the hyphen line, each line checked for its count (none
    // lost) and the clock's time stamp.
    std::vector<std::string> logMessages() const
    {
        return fixedClockMessages(readFile(fileNames().LogFileName));
    }

    TempDir dir;
    std::vector<int> sleeps;
    std::function<void()> onSleep;
};

}  // namespace konsivo::test
