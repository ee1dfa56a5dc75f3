#pragma once
// Runs konsivo-plant as a child process with the test's own segment name.

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace planttest {

using Clock = std::chrono::steady_clock;

inline std::string plantBinary() { return konsivo::test::binDir() + "/konsivo-plant"; }

// A running konsivo-plant; its stdout and stderr are collected as they come.
class PlantTool {
public:
    explicit PlantTool(std::vector<std::string> args)
        : child_(setup(std::move(args)))
    {}

    void signal(int sig) { child_.signal(sig); }

    // Collects output for up to `limit`, returning early once stdout holds `text`.
    bool waitForOutput(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return child_.waitForOutput(text, limit);
    }

    // Waits for the process to end (killing it after `limit`); its exit code, -1 if killed.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const int code = child_.wait(limit);
        if (code < 0) {
            child_.signal(SIGKILL);
            child_.wait(limit);
            return -1;
        }
        return child_.signalled() ? -1 : code;
    }

private:
    static konsivo::test::ChildSetup setup(std::vector<std::string> args)
    {
        konsivo::test::ChildSetup s;
        s.argv = {plantBinary()};
        s.argv.insert(s.argv.end(), args.begin(), args.end());
        s.collectOutput = true;
        return s;
    }

    konsivo::test::Child child_;

public:
    std::string& out = child_.out;
    std::string& err = child_.err;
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
        out.push_back(
            line.substr(start, end == std::string::npos ? std::string::npos : end - start));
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
