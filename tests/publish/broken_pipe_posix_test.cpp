// A write to a connection the peer has closed raises SIGPIPE, whose default ends the whole
// program. A TLS connection's writes cannot be kept from raising it, so with a publisher the
// program must outlive such a write, which fails with EPIPE instead. Linux's alone: Windows has no
// such signal.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "publish/publisher.h"
#include "tests/publish/broker_host.h"
#include "tests/publish/memory_backlog.h"

namespace konsivo {
namespace {

TEST(PublisherBrokenPipe, AWriteToAClosedConnectionLeavesTheProgramRunning)
{
    // A child that runs this test alone, from the start: nothing of this process's set-up in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::signal(SIGPIPE, SIG_DFL);
            PublishConfig config;
            config.broker =
                *parseBrokerUrl("mqtt://127.0.0.1:" + std::to_string(test::freeLoopbackPort()));
            config.clientId = "konsivo-test";
            config.topic = "konsivo/test-pc";
            test::MemoryBacklog backlog;
            Publisher publisher(config, std::nullopt, backlog, PublisherTiming{});
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
                std::exit(2);
            ::close(ends[1]);
            const bool toldAsAnError = ::write(ends[0], "x", 1) < 0 && errno == EPIPE;
            publisher.stop();
            std::exit(toldAsAnError ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace konsivo
