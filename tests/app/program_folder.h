#pragma once
// A program folder for one whole-program run: the built konsivo.bin and libsh.so copied into a
// fresh directory, a main INI file if the test writes one, and the program run there as a child
// process with a bounded wait.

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

#include "platform/temp_dir.h"
#include "platform/unprivileged.h"

namespace konsivo::test {

inline std::string binDir() { return KONSIVO_BIN_DIR; }

// A segment name no other test uses, and that no plant serves unless the test starts one.
inline std::string uniqueSegment()
{
    static int counter = 0;
    return "/konsivo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Polls until done() or the deadline; true when done() came true.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A child process with its own working directory, environment additions and stderr file.
class Child {
public:
    // With handOver set, the child first gives that folder to an ordinary user and takes that
    // user's rights (see becomeUnprivileged).
    Child(const std::vector<std::string>& argv, const std::string& cwd,
          const std::map<std::string, std::string>& env, const std::string& stderrFile,
          const std::string& handOver = "")
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!handOver.empty() && !becomeUnprivileged(handOver))
                ::_exit(125);
            if (::chdir(cwd.c_str()) != 0)
                ::_exit(126);
            for (const auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0)
                ::dup2(err, 2);
            int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
            }
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child()
    {
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running()
    {
        if (pid_ <= 0 || exited_)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return !exited_;
    }
    // The exit code, or -1 when the child did not end before the deadline.
    int wait(std::chrono::milliseconds deadline)
    {
        if (!waitFor([this] { return !running(); }, deadline))
            return -1;
        return exitCode_;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    // Whether the child has a handler of its own for sig (the kernel's SigCgt mask).
    bool catches(int sig) const
    {
        std::string status = readFile("/proc/" + std::to_string(pid_) + "/status");
        std::size_t at = status.find("\nSigCgt:");
        if (at == std::string::npos)
            return false;
        unsigned long long mask = std::stoull(status.substr(at + 8), nullptr, 16);
        return (mask >> (sig - 1)) & 1u;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
};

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
        return std::make_unique<Child>(
            std::vector<std::string>{path("konsivo.bin")}, cwd.empty() ? folder : cwd,
            environment(),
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
               l[6] == ':' && digits(7, 2, 59) && l[9] == ':' && digits(10, 2, 59) &&
               l[12] == '.' && digits(13, 3, 999) && l.compare(16, 3, " - ") == 0;
    }

    TempDir dir;
    std::string root;
    std::string folder;
    std::string segment;
    std::map<std::string, std::string> moreEnvironment;
};

}  // namespace konsivo::test
