#pragma once
// Runs konsivo-plant as a child process with the test's own segment name.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace planttest {

using Clock = std::chrono::steady_clock;

inline std::string plantBinary() { return std::string(KONSIVO_BIN_DIR) + "/konsivo-plant"; }

// A running konsivo-plant; its stdout and stderr are collected as they come.
class PlantTool {
public:
    explicit PlantTool(std::vector<std::string> args)
    {
        int outPipe[2], errPipe[2];
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
        std::vector<std::string> argv = {plantBinary()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        if (::posix_spawn(&pid_, cargv[0], &fa, nullptr, cargv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        out_ = outPipe[0];
        err_ = errPipe[0];
    }
    ~PlantTool()
    {
        if (pid_ > 0 && !done_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
        if (err_ >= 0)
            ::close(err_);
    }
    PlantTool(const PlantTool&) = delete;
    PlantTool& operator=(const PlantTool&) = delete;

    void signal(int sig) { ::kill(pid_, sig); }

    // Collects output for up to `limit`, returning early once stdout holds `text`.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        auto end = Clock::now() + limit;
        while (out.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !pump(int(left)))
                return out.find(text) != std::string::npos;
        }
        return true;
    }

    // Waits for the process to end (killing it after `limit`); its exit code, -1 if killed.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        auto end = Clock::now() + limit;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) {
                ::kill(pid_, SIGKILL);
                break;
            }
            if (!pump(int(left)) && out_ < 0 && err_ < 0)
                break;
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string out, err;

private:
    // Reads what is there within ms; false once both pipes are closed or nothing came in time.
    bool pump(int ms)
    {
        pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        int open = (out_ >= 0) + (err_ >= 0);
        if (open == 0)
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
                p[i].fd = -1;
            } else {
                (i == 0 ? out : err).append(buf, std::size_t(n));
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool done_ = false;
};

// The lines of a text, without their line ends.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(text.substr(at, nl - at));
    return out;
}

// A line "SECONDS.mmm REST" as serve and watch print them; false when it has another form.
inline bool timedLine(const std::string& line, std::string& rest)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    if (i == 0 || line.size() < i + 5 || line[i] != '.')
        return false;
    for (std::size_t k = i + 1; k < i + 4; ++k)
        if (line[k] < '0' || line[k] > '9')
            return false;
    if (line[i + 4] != ' ')
        return false;
    rest = line.substr(i + 5);
    return true;
}

// The words of a line.
inline std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        std::size_t end = line.find(' ', start);
        out.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? line.size() : end;
    }
    return out;
}

struct Result {
    int code;
    std::string out, err;
};

// Runs konsivo-plant to its end.
inline Result runTool(std::vector<std::string> args)
{
    PlantTool t(std::move(args));
    int code = t.wait();
    return {code, t.out, t.err};
}

}  // namespace planttest
