// The folder's lock: one holder at a time, whoever asks (another lock of this process or another
// process), let go when its holder ends, however it ends, and never left behind in the file.

#include "platform/instance_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace konsivo {
namespace {

using State = InstanceLock::State;

TEST(InstanceLock, OneHolderAtATimeAndTheNextOnceItIsLetGo)
{
    test::TempDir dir;
    const std::string path = dir.file("konsivo.lock");
    auto first = std::make_unique<InstanceLock>();
    EXPECT_EQ(first->state(), State::NotTaken);
    ASSERT_EQ(first->take(path), State::Held) << first->error();
    EXPECT_EQ(first->state(), State::Held);
    {
        InstanceLock second;
        EXPECT_EQ(second.take(path), State::HeldByAnother);
        EXPECT_EQ(second.error(), "");
        // Another folder's lock is another lock.
        InstanceLock elsewhere;
        EXPECT_EQ(elsewhere.take(dir.file("other.lock")), State::Held);
    }
    // The refused lock let nothing go.
    EXPECT_EQ(InstanceLock().take(path), State::HeldByAnother);
    first.reset();
    EXPECT_TRUE(std::filesystem::exists(path)) << "the file stays, only the lock goes";
    InstanceLock third;
    EXPECT_EQ(third.take(path), State::Held) << third.error();
}

// A program that crashed or was killed must not keep the next one out.
TEST(InstanceLock, AKilledHolderLetsItGo)
{
    test::TempDir dir;
    const std::string path = dir.file("konsivo.lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock;
        const char taken = lock.take(path) == State::Held ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(taken, 'y');
    EXPECT_EQ(InstanceLock().take(path), State::HeldByAnother);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(InstanceLock().take(path), State::Held);
}

TEST(InstanceLock, WhatKeepsItFromBeingTakenIsSaid)
{
    test::TempDir dir;
    InstanceLock missingDirectory;
    EXPECT_EQ(missingDirectory.take(dir.file("gone/konsivo.lock")), State::NotTaken);
    EXPECT_EQ(missingDirectory.error(), "No such file or directory");

    // A lock file of another account of the plant PC (root's, 0644) still serves an operator
    // who may only read it.
    const std::string othersLock = dir.file("konsivo.lock");
    {
        InstanceLock made;
        ASSERT_EQ(made.take(othersLock), State::Held);
    }
    ASSERT_EQ(::chmod(othersLock.c_str(), 0644), 0);
    const std::string operatorsFolder = dir.file("operator");
    std::filesystem::create_directories(operatorsFolder);
    EXPECT_TRUE(test::asUnprivileged(operatorsFolder, [&]() -> std::string {
        InstanceLock reading;
        return reading.take(othersLock) == State::Held ? "" : "not taken: " + reading.error();
    }));

    // Something else under the name does not hang the start.
    const std::string fifo = dir.file("fifo.lock");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    InstanceLock onFifo;
    EXPECT_EQ(onFifo.take(fifo), State::Held) << onFifo.error();
}

}  // namespace
}  // namespace konsivo
