// A stop of the publisher while the broker's name cannot be looked up: a name server that takes
// every query and never answers, as a plant network's dead DNS does. The stop must not wait for
// it (the unit's stop timeout is 15 s; three name servers held a stop for 27 s).
//
// The name server is faked in a child process of its own: a mount namespace whose
// /etc/resolv.conf names 127.0.0.1, and a network namespace whose loopback has a UDP socket on
// port 53 that reads nothing. Needs root (or the capabilities for both namespaces); otherwise
// skipped.

#include "publish/publisher.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "support/temp_dir.h"
#include "tests/publish/memory_backlog.h"

namespace konsivo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr const char* DeadName = "broker.plant.example";

enum ChildResult {
    StoppedInTime = 0,
    StopWaited = 1,
    NoNamespaces = 2,
    LookupDidNotHang = 3,
};

// Only async-signal-safe calls and our own code from here: the child of a forked test process.
bool fakeDeadNameServer(const std::string& resolvConf)
{
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
        return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (::mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        return false;
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq lo = {};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &lo) != 0)
        return false;
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    if (::ioctl(s, SIOCSIFFLAGS, &lo) != 0)
        return false;
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Kept open and never read: every query waits for its timeout.
    return ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
}

int stopWhileTheLookupHangs(const std::string& resolvConf)
{
    if (!fakeDeadNameServer(resolvConf))
        return NoNamespaces;
    // The fixture itself: a lookup of the name must hang.
    auto looked = std::make_shared<std::atomic<bool>>(false);
    std::thread([looked] {
        addrinfo* found = nullptr;
        if (::getaddrinfo(DeadName, "1883", nullptr, &found) == 0)
            ::freeaddrinfo(found);
        *looked = true;
    }).detach();
    std::this_thread::sleep_for(1500ms);
    if (*looked)
        return LookupDidNotHang;

    test::MemoryBacklog backlog;
    backlog.add();
    PublishConfig config;
    config.broker = *parseBrokerUrl(std::string("mqtt://") + DeadName + ":1883");
    config.clientId = "konsivo-test";
    config.topic = "konsivo/test-pc";
    Publisher publisher(config, std::nullopt, backlog);
    // The publisher's first try is under way, inside the lookup.
    std::this_thread::sleep_for(300ms);
    const auto start = steady_clock::now();
    publisher.stop();
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
    std::printf("stop took %lld ms\n", static_cast<long long>(took.count()));
    std::fflush(stdout);
    return took < 1s ? StoppedInTime : StopWaited;
}

TEST(PublisherStop, NeverWaitsForTheBrokersNameServer)
{
    test::TempDir dir;
    const std::string resolvConf = dir.file("resolv.conf");
    test::writeFile(resolvConf, "nameserver 127.0.0.1\noptions timeout:5 attempts:3\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(stopWhileTheLookupHangs(resolvConf));
    int status = 0;
    // The child ends by itself: its lookups are detached, and _exit does not wait for them.
    const auto deadline = steady_clock::now() + 60s;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child never ended";
    }
    ASSERT_TRUE(WIFEXITED(status));
    switch (WEXITSTATUS(status)) {
    case StoppedInTime: break;
    case NoNamespaces: GTEST_SKIP() << "no mount and network namespaces here (needs root)";
    case LookupDidNotHang: FAIL() << "the fake name server answered: the fixture shows nothing";
    default: FAIL() << "the stop waited for the name server (exit " << WEXITSTATUS(status) << ")";
    }
}

}  // namespace
}  // namespace konsivo
