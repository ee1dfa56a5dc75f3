// The preparation's thread and POSIX signals, which Windows has not: its console events reach a
// thread of their own that the system starts.

#include "platform/background_steps.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <vector>

namespace konsivo {
namespace {

using Steps = std::vector<BackgroundSteps::Step>;

// A signal meant for the threads that handle it (a stop held back by start-up, a child's end)
// must never be delivered to the preparation's thread, whatever the creator let through.
TEST(BackgroundSteps, TheThreadBlocksEverySignalAndLeavesTheCreatorsMaskAsItWas)
{
    sigset_t creator;
    sigemptyset(&creator);
    sigaddset(&creator, SIGUSR1);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &creator, &before), 0);
    sigset_t seen;
    sigemptyset(&seen);
    {
        BackgroundSteps steps(Steps{[&] { pthread_sigmask(SIG_SETMASK, nullptr, &seen); }});
        steps.finish();
    }
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, &before, &after);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE, SIGUSR2})
        EXPECT_EQ(sigismember(&seen, s), 1) << "signal " << s;
    EXPECT_EQ(sigismember(&after, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&after, SIGTERM), 0);
}

}  // namespace
}  // namespace konsivo
