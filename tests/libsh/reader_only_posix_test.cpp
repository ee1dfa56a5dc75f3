// A process that only reads (it never created a plant, so no plant call installed anything for
// it) survives its segment being cut short: the read that meets the missing pages answers
// LIBSH_E_SHRUNK instead of the process dying of SIGBUS. The reader is a program of its own,
// started afresh, since a forked child would inherit this test's handlers.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/libsh/plant_fixture.h"

extern char** environ;

namespace libshtest {
namespace {

// One line from fd within the deadline, without its newline; empty on end of file or time out.
std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    char c = 0;
    while (line.size() < 256) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0 || ::read(fd, &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    return line;
}

class ReaderOnlyTest : public SegmentTest {};

TEST_F(ReaderOnlyTest, AProcessThatOnlyReadsSurvivesATruncation)
{
    createPlant();
    const double value = 57.5;
    ASSERT_EQ(LibshPlantWriteByName(plant, "Double", &value, 8), LIBSH_OK);

    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&files, fromChild[1], 1);
    std::string program = std::string(KONSIVO_BIN_DIR) + "/libsh_reader_child";
    char* argv[] = {program.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ASSERT_EQ(spawned, 0) << program << ": " << std::strerror(spawned);

    const std::string first = readLine(fromChild[0], 10000);
    std::string second;
    if (first == "read") {
        // Cut to nothing under the reader's mapping, then let it read again.
        const int fd = ::shm_open(segment.c_str(), O_RDWR, 0);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, 0), 0);
        ::close(fd);
        (void)!::write(toChild[1], "\n", 1);
        second = readLine(fromChild[0], 10000);
    }
    ::close(toChild[1]);
    ::close(fromChild[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    ASSERT_EQ(first, "read") << "the reader did not attach and read before the truncation";
    ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS)
        << "the reader-only process died of SIGBUS";
    EXPECT_EQ(second, "shrunk " + std::to_string(LIBSH_E_SHRUNK));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace libshtest
