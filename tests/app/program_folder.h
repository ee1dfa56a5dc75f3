#pragma once
// A program folder for one whole-program run: the built konsivo.bin and libsh.so copied into a
// fresh directory, a main INI file if the test writes one, and the program run there as a child
// process (support/child_process.h) with a bounded wait.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/segment_name.h"
#include "support/temp_dir.h"

namespace konsivo::test {

constexpr std::chrono::seconds RunDeadline{60};

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program reports its folder as the kernel resolves it.
        root = std::filesystem::canonical(dir.path()).string();
        folder = root + "/program";
        std::filesystem::create_directories(folder);
        for (const char* name : {"konsivo.bin", "libsh.so"}) {
            ASSERT_TRUE(std::filesystem::exists(binDir() + "/" + name)) << name << " not built";
            std::filesystem::copy_file(binDir() + "/" + name, folder + "/" + name);
        }
        segment = uniqueSegment();
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::string iniPath() const { return path("konsivo.ini"); }
    std::string logPath() const { return path("data/konsivo.log"); }

    // The program with the working directory cwd (the program folder by default).
    std::unique_ptr<Child> start(const std::string& cwd = "", bool unprivileged = false)
    {
        return std::make_unique<Child>(std::vector<std::string>{path("konsivo.bin")},
                                       cwd.empty() ? folder : cwd, environment(),
                                       root + "/stderr.txt", unprivileged ? root : "");
    }
    // The program's environment on top of the test's: its segment, the offscreen platform, and
    // what the test adds or replaces.
    std::map<std::string, std::string> environment() const
    {
        std::map<std::string, std::string> env = moreEnvironment;
        env.try_emplace("LIBSH_SEGMENT", segment);
        env.try_emplace("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    // Runs the program to its end; the exit code.
    int run(const std::string& cwd = "") { return start(cwd)->wait(RunDeadline); }
    // The same with an ordinary user's rights over the test's folders, for tests of what
    // permissions forbid.
    int runUnprivileged() { return start("", true)->wait(RunDeadline); }

    std::string stderrText() const { return readFile(root + "/stderr.txt"); }

    // The log's messages after the hyphen line. Every line must have the form
    // count " - " HH:MM:SS.mmm " - " message with nothing lost (count 0) and end in CR LF.
    std::vector<std::string> logMessages() const
    {
        std::string text = readFile(logPath());
        std::vector<std::string> messages;
        std::size_t begin = 0;
        bool first = true;
        while (begin < text.size()) {
            std::size_t end = text.find("\r\n", begin);
            if (end == std::string::npos) {
                ADD_FAILURE() << "log line without CR LF: " << text.substr(begin);
                break;
            }
            std::string l = text.substr(begin, end - begin);
            begin = end + 2;
            if (first) {
                EXPECT_EQ(l, "------------------");
                first = false;
                continue;
            }
            if (wellFormed(l))
                messages.push_back(l.substr(PrefixLength));
            else
                ADD_FAILURE() << "malformed log line: " << l;
        }
        EXPECT_FALSE(first) << "empty log";
        return messages;
    }

    // "0 - HH:MM:SS.mmm - ": the count of lost lines (none) and the time stamp.
    static constexpr std::size_t PrefixLength = 19;
    static bool wellFormed(const std::string& l)
    {
        auto digits = [&](std::size_t at, std::size_t n, int max) {
            if (l.size() < at + n)
                return false;
            int v = 0;
            for (std::size_t i = at; i < at + n; ++i) {
                if (l[i] < '0' || l[i] > '9')
                    return false;
                v = v * 10 + (l[i] - '0');
            }
            return v <= max;
        };
        return l.size() >= PrefixLength && l.compare(0, 4, "0 - ") == 0 && digits(4, 2, 23) &&
            l[6] == ':' && digits(7, 2, 59) && l[9] == ':' && digits(10, 2, 59) && l[12] == '.' &&
            digits(13, 3, 999) && l.compare(16, 3, " - ") == 0;
    }

    TempDir dir;
    std::string root;
    std::string folder;
    std::string segment;
    std::map<std::string, std::string> moreEnvironment;
};

}  // namespace konsivo::test
