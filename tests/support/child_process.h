#pragma once
// A child process for the tests that run a built program (konsivo.bin, konsivo-plant): its own
// working directory, environment additions and stderr file, or its stdout and stderr collected as
// they come; every wait bounded.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace konsivo::test {

inline std::string binDir() { return KONSIVO_BIN_DIR; }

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

struct ChildSetup {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string cwd;  // empty: the test's own
    std::map<std::string, std::string> env;  // on top of the test's
    // Collected: stdout and stderr go to out and err, stdin is the test's. Otherwise stdin and
    // stdout are /dev/null and stderr goes to stderrFile.
    bool collectOutput = false;
    std::string stderrFile;
    // Set: the child first gives that folder to an ordinary user and takes that user's rights
    // (see becomeUnprivileged).
    std::string handOver;
};

class Child {
public:
    explicit Child(const ChildSetup& setup)
    {
        int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
        if (setup.collectOutput &&
            (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0))
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!setup.handOver.empty() && !becomeUnprivileged(setup.handOver))
                ::_exit(125);
            if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0)
                ::_exit(126);
            for (const auto& [name, value] : setup.env)
                ::setenv(name.c_str(), value.c_str(), 1);
            if (setup.collectOutput) {
                ::dup2(outPipe[1], 1);
                ::dup2(errPipe[1], 2);
            } else {
                int errFile = ::open(setup.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (errFile >= 0)
                    ::dup2(errFile, 2);
                int null = ::open("/dev/null", O_RDWR);
                if (null >= 0) {
                    ::dup2(null, 0);
                    ::dup2(null, 1);
                }
            }
            std::vector<char*> args;
            for (const std::string& a : setup.argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (setup.collectOutput) {
            ::close(outPipe[1]);
            ::close(errPipe[1]);
            out_ = outPipe[0];
            err_ = errPipe[0];
        }
    }
    Child(const std::vector<std::string>& argv, const std::string& cwd,
          const std::map<std::string, std::string>& env, const std::string& stderrFile,
          const std::string& handOver = "")
        : Child(ChildSetup{argv, cwd, env, false, stderrFile, handOver})
    {}
    ~Child()
    {
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
        if (err_ >= 0)
            ::close(err_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running()
    {
        if (pid_ <= 0 || exited_)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            noteExit(status);
        return !exited_;
    }
    // The exit code (128 + the signal's number for a child a signal ended), or -1 when the child
    // did not end before the deadline. Collected output is read meanwhile.
    int wait(std::chrono::milliseconds deadline)
    {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (collecting()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0 || !pump(int(left)))
                break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (!waitFor([this] { return !running(); }, left))
            return -1;
        return exitCode_;
    }
    // Whether a signal ended the child.
    bool signalled() const { return signalled_; }
    // Collects output for up to limit, returning early once stdout holds text.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (out.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0 || !pump(int(left)))
                return out.find(text) != std::string::npos;
        }
        return true;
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

    // What the child wrote, when collected.
    std::string out, err;

private:
    bool collecting() const { return out_ >= 0 || err_ >= 0; }

    void noteExit(int status)
    {
        exited_ = true;
        signalled_ = WIFSIGNALED(status);
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Reads what is there within ms; false once both pipes are closed or nothing came in time.
    bool pump(int ms)
    {
        pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (!collecting())
            return false;
        if (::poll(p, 2, ms) <= 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            int& fd = i == 0 ? out_ : err_;
            if (n <= 0) {
                ::close(fd);
                fd = -1;
            } else {
                (i == 0 ? out : err).append(buf, std::size_t(n));
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool exited_ = false;
    bool signalled_ = false;
    int exitCode_ = -1;
};

}  // namespace konsivo::test
