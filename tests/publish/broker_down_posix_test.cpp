// A broker that is not there when the publisher starts, in each way a plant PC meets it: never
// started, started and killed, its TLS port with nobody behind it, a host that cannot be reached,
// a name that does not resolve, a port that takes the connection and closes it or says nothing.
// Each is one line that says what happened, never the library's "Unknown error.".

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "publish/publisher.h"
#include "tests/publish/broker.h"
#include "tests/publish/memory_backlog.h"

namespace konsivo {
namespace {

using namespace std::chrono_literals;
using test::BrokerPassword;
using test::BrokerUser;
using test::MemoryBacklog;
using test::TestBroker;

// A loopback port that takes each connection and then closes it at once, or keeps it and says
// nothing, until the end of the test.
class SilentPort {
public:
    explicit SilentPort(bool closeAtOnce)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_, 16), 0);
        EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size), 0);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, closeAtOnce] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) != 1)
                    continue;
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                if (closeAtOnce)
                    ::close(client);
                else
                    held_.push_back(client);
            }
        });
    }
    ~SilentPort()
    {
        stop_ = true;
        thread_.join();
        for (const int fd : held_)
            ::close(fd);
        ::close(fd_);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::thread thread_;
};

TEST(PublisherBrokerDown, EveryWayOfABrokerAwayAtTheStartIsToldInWords)
{
    const test::BrokerCertificates& certs = test::brokerCertificates();
    TestBroker killed;
    ASSERT_TRUE(killed.running());
    killed.kill();
    const int nobody = test::freeLoopbackPort();
    const SilentPort closing(true);
    const SilentPort silent(false);
    const auto loopback = [](const char* scheme, int port) {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    };
    struct Case {
        const char* name;
        std::string url;
        const char* reason;  // what the line says after the URL; "" for what the network says
        bool oneLine = true;  // else the network may answer one try and not the next
    };
    const Case cases[] = {
        {"no broker ever started on the port", loopback("mqtt", nobody), ": Connection refused"},
        {"the broker started and killed", killed.url(), ": Connection refused"},
        {"its TLS port with no broker", loopback("mqtts", nobody), ": Connection refused"},
        {"the killed broker's TLS port", killed.tlsUrl(), ": Connection refused"},
        {"a port that closes each connection at once", loopback("mqtt", closing.port()), ": "},
        {"a TLS port that closes each connection at once", loopback("mqtts", closing.port()), ": "},
        {"a port that takes the connection and says nothing", loopback("mqtt", silent.port()),
         ": no answer within 3 s"},
        // The documentation's prefix, routed nowhere: unreachable, or no answer, as the network
        // has it.
        {"a host that cannot be reached", "mqtt://[2001:db8::1]:1883", ": ", false},
        {"a name that does not resolve", "mqtt://konsivo-no-such-host.invalid:1883", ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublishConfig config;
        config.broker = *parseBrokerUrl(c.url);
        config.clientId = "konsivo-test";
        config.topic = "konsivo/test-pc";
        config.caFile = config.broker.tls ? certs.ca : "";
        PublisherTiming timing;
        timing.retryFirst = 50ms;
        timing.retryLimit = 200ms;
        timing.connectTimeout = 3s;
        MemoryBacklog backlog;
        backlog.add();
        Publisher publisher(config, Credentials{BrokerUser, BrokerPassword}, backlog, timing);
        std::vector<std::string> lines;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (lines.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            lines = publisher.takeLogLines();
        }
        // Tries after the first: a reason of another kind would be a line of its own.
        std::this_thread::sleep_for(700ms);
        publisher.stop();
        for (std::string& l : publisher.takeLogLines())
            lines.push_back(std::move(l));
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        ASSERT_FALSE(lines.empty()) << "nothing told";
        const std::string head = "Publish: no connection to " + c.url + c.reason;
        EXPECT_EQ(lines[0].rfind(head, 0), 0u) << all;
        if (c.oneLine) {
            EXPECT_EQ(lines.size(), 1u) << "every try after the first is the same: " << all;
        }
        EXPECT_GT(lines[0].size(), ("Publish: no connection to " + c.url + ": ").size()) << all;
        EXPECT_EQ(all.find("Unknown error"), std::string::npos) << all;
        EXPECT_EQ(all.find("libmosquitto error"), std::string::npos) << all;
        EXPECT_EQ(backlog.unpublishedCount(), 1u);
    }
}

}  // namespace
}  // namespace konsivo
