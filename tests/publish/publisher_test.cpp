// The publisher against a real Mosquitto broker: what each topic gets, the broker away at the
// start, killed and back, refusing the credentials, a wrong CA, a broker that stops reading, and a
// database that fails; what the log gets each time.

#include "publish/publisher.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "history/history_writer.h"
#include "publish/history_backlog.h"
#include "publish/messages.h"
#include "publish/run_publishing.h"
#include "run/utc_time.h"
#include "support/json_read.h"
#include "support/temp_dir.h"
#include "tests/publish/broker.h"
#include "tests/publish/memory_backlog.h"
#include "tests/publish/subscriber.h"

namespace konsivo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using test::BrokerPassword;
using test::BrokerUser;
using test::MemoryBacklog;
using test::Received;
using test::Subscriber;
using test::TestBroker;

constexpr const char* Prefix = "konsivo/test-pc";

test::Json json(const Received& r) { return test::jsonOf(r.payload); }

// Quick retries, so that the tests see several of them in a short time.
PublisherTiming quick()
{
    PublisherTiming t;
    t.retryFirst = 50ms;
    t.retryLimit = 200ms;
    t.connectTimeout = 3s;
    t.backlogInterval = 100ms;
    return t;
}

PublishConfig configFor(const std::string& url, const std::string& caFile = "")
{
    PublishConfig c;
    c.broker = *parseBrokerUrl(url);
    c.clientId = "konsivo-test";
    c.topic = Prefix;
    c.caFile = caFile;
    return c;
}

Credentials rightCredentials() { return {BrokerUser, BrokerPassword}; }

// The history ids of the run messages, in the order they came.
std::vector<std::int64_t> runIds(const std::vector<Received>& all)
{
    std::vector<std::int64_t> ids;
    for (const Received& r : all)
        if (r.topic == std::string(Prefix) + "/run")
            ids.push_back(json(r)["historyId"].toInt());
    return ids;
}

// Every id from 1 to n, each at least once, and in order the first time each came.
bool allInOrder(const std::vector<std::int64_t>& ids, std::int64_t n)
{
    std::vector<std::int64_t> first;
    std::set<std::int64_t> seen;
    for (std::int64_t id : ids)
        if (seen.insert(id).second)
            first.push_back(id);
    std::vector<std::int64_t> want;
    for (std::int64_t i = 1; i <= n; ++i)
        want.push_back(i);
    return first == want;
}

bool waitUntil(const std::function<bool()>& done, milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    while (!done()) {
        if (steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// n more runs in the history, each announced as the recorder announces a stored run.
void storeRuns(MemoryBacklog& backlog, Publisher& publisher, int n)
{
    for (int i = 0; i < n; ++i) {
        backlog.add();
        publisher.runStored();
    }
}

// The publisher's log lines so far, gathered as the window's timer gathers them.
struct LogLines {
    std::vector<std::string> lines;
    void take(Publisher& p)
    {
        for (std::string& l : p.takeLogLines())
            lines.push_back(std::move(l));
    }
    std::size_t count(const std::string& part) const
    {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::string all() const
    {
        std::string s;
        for (const std::string& l : lines)
            s += l + "\n";
        return s;
    }
};

// The kinds the log tells apart: a TLS connection that fails before the broker answers is one
// state however the library words it from one try to the next; a refused TCP connection, a
// plain connection's protocol error and a failure after the answer are not that state.
TEST(PublisherFailureKind, TheWordsOfAFailedTlsSetUpAreOneState)
{
    struct Case {
        const char* name;
        int rc;
        int error;
        bool tls;
        bool answered;
    };
    const Case tlsSetUp[] = {
        {"TLS error", MOSQ_ERR_TLS, 0, true, false},
        {"handshake", MOSQ_ERR_TLS_HANDSHAKE, 0, true, false},
        {"protocol error", MOSQ_ERR_PROTOCOL, 0, true, false},
        {"connection lost", MOSQ_ERR_CONN_LOST, 0, true, false},
        {"reset by the peer", MOSQ_ERR_ERRNO, ECONNRESET, true, false},
        {"broken pipe", MOSQ_ERR_ERRNO, EPIPE, true, false},
        {"EPROTO", MOSQ_ERR_ERRNO, EPROTO, true, false},
    };
    const std::string tls = connectionFailureKind(MOSQ_ERR_TLS, 0, true, false);
    for (const Case& c : tlsSetUp) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(connectionFailureKind(c.rc, c.error, c.tls, c.answered), tls);
    }
    const Case others[] = {
        {"refused TCP connection", MOSQ_ERR_ERRNO, connectionRefusedCode(), true, false},
        {"no route", MOSQ_ERR_ERRNO, hostUnreachableCode(), true, false},
        {"plain protocol error", MOSQ_ERR_PROTOCOL, 0, false, false},
        {"plain reset", MOSQ_ERR_ERRNO, ECONNRESET, false, false},
        {"protocol error after the answer", MOSQ_ERR_PROTOCOL, 0, true, true},
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(connectionFailureKind(c.rc, c.error, c.tls, c.answered), tls);
    }
    EXPECT_NE(connectionFailureKind(MOSQ_ERR_ERRNO, connectionRefusedCode(), true, false),
              connectionFailureKind(MOSQ_ERR_ERRNO, hostUnreachableCode(), true, false));
    // A plain connection closed before the answer: reset or broken pipe as the close falls.
    EXPECT_EQ(connectionFailureKind(MOSQ_ERR_ERRNO, EPIPE, false, false),
              connectionFailureKind(MOSQ_ERR_ERRNO, ECONNRESET, false, false));
    EXPECT_NE(connectionFailureKind(MOSQ_ERR_ERRNO, EPIPE, false, true),
              connectionFailureKind(MOSQ_ERR_ERRNO, ECONNRESET, false, false));
}

TEST(PublisherBroker, MarksRunsAndStateReachTheBrokerAndTheRunIsMarkedPublished)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());
    MemoryBacklog backlog;
    const MeasurementRun run = backlog.add();

    LogLines log;
    {
        Publisher publisher(configFor(broker.url()), rightCredentials(), backlog, quick());
        ASSERT_TRUE(waitUntil([&] { return publisher.connected(); }, 10s));
        publisher.mark(
            {RunMarkKind::T1, "57°/10s", 57, 10, run.startUtcMs, run.startUtcMs + 10000});
        publisher.state({61, true, 2, run.startUtcMs + 11000});
        publisher.runStored();
        ASSERT_TRUE(waitUntil([&] { return backlog.unpublishedCount() == 0; }, 10s));
        ASSERT_TRUE(subscriber.waitFor(
            [](const std::vector<Received>& m) {
                return std::count_if(
                           m.begin(), m.end(),
                           [](const Received& r) { return r.topic.ends_with("/mark"); }) == 1 &&
                    std::any_of(m.begin(), m.end(), [](const Received& r) {
                           return r.topic.ends_with("/state") &&
                               r.payload.find("\"value\"") != std::string::npos;
                       });
            },
            10s));
        log.take(publisher);
    }

    const std::vector<Received> marks = subscriber.on("mark");
    ASSERT_EQ(marks.size(), 1u);
    const test::Json mark = json(marks[0]);
    EXPECT_EQ(mark["schema"].toInt(), PublishSchemaVersion);
    EXPECT_EQ(mark["kind"].text(), "timeMark1");
    EXPECT_EQ(mark["text"].text(), "57°/10s");
    EXPECT_EQ(mark["value"].toInt(), 57);
    EXPECT_EQ(mark["seconds"].toInt(), 10);
    EXPECT_EQ(mark["runId"].text(), utcText(run.startUtcMs));

    const std::vector<Received> runs = subscriber.on("run");
    ASSERT_EQ(runs.size(), 1u);
    const test::Json r = json(runs[0]);
    EXPECT_EQ(r["schema"].toInt(), PublishSchemaVersion);
    EXPECT_EQ(r["runId"].text(), mark["runId"].text());
    EXPECT_EQ(r["historyId"].toInt(), run.id);
    EXPECT_EQ(r["marks"]["timeMark1"]["text"].text(), "57°/10s");
    EXPECT_EQ(r["points"].size(), 3u);

    // The state: online first, then the value shown; offline, retained, after the orderly stop.
    const std::vector<Received> states = subscriber.on("state");
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(json(states.front())["status"].text(), "online");
    const auto shown = std::find_if(states.begin(), states.end(),
                                    [](const Received& s) { return json(s).contains("value"); });
    ASSERT_NE(shown, states.end());
    EXPECT_EQ(json(*shown)["value"].toInt(), 61);
    EXPECT_EQ(json(*shown)["mixer"].text(), "on");
    EXPECT_EQ(json(*shown)["class"].toInt(), 2);
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) {
            return !m.empty() && m.back().topic.ends_with("/state") &&
                m.back().payload.find("offline") != std::string::npos;
        },
        10s))
        << "no offline state after the stop";
    Subscriber late(broker, Prefix, "late");
    ASSERT_TRUE(late.waitFor([](const std::vector<Received>& m) { return !m.empty(); }, 10s));
    EXPECT_TRUE(late.messages().front().retained);
    EXPECT_EQ(json(late.messages().front())["status"].text(), "offline");

    EXPECT_EQ(log.count("Publish: connected to " + broker.url()), 1u) << log.all();
    EXPECT_EQ(log.all().find(BrokerPassword), std::string::npos);
}

// The runs stored while the broker is away (and before the program started) all come, oldest
// first, once it is back; a broker killed while runs are in flight loses none of them.
TEST(PublisherBroker, RunsWaitingWhileTheBrokerIsAwayAllArriveInOrder)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());
    ASSERT_TRUE(broker.savedAfter(std::filesystem::file_time_type::clock::now(), 10s));
    broker.kill();

    MemoryBacklog backlog;
    for (int i = 0; i < 3; ++i)
        backlog.add();  // stored by an earlier run of the program
    LogLines log;
    Publisher publisher(configFor(broker.url()), rightCredentials(), backlog, quick());
    // Several tries go by while the broker is down.
    std::this_thread::sleep_for(600ms);
    log.take(publisher);
    EXPECT_EQ(log.count("Publish: no connection to " + broker.url()), 1u) << log.all();
    storeRuns(backlog, publisher, 2);
    broker.start();
    ASSERT_TRUE(broker.running());
    ASSERT_TRUE(waitUntil([&] { return backlog.unpublishedCount() == 0; }, 15s));

    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) { return allInOrder(runIds(m), 5); }, 15s))
        << ::testing::PrintToString(runIds(subscriber.messages()));

    // Runs in flight when the broker dies: it stops reading first, so none of them is taken, and
    // then it is killed; more runs come while it is down.
    broker.pause();
    storeRuns(backlog, publisher, 3);
    std::this_thread::sleep_for(200ms);  // the three go out to the broker that does not read
    broker.kill();
    storeRuns(backlog, publisher, 2);
    broker.start();
    ASSERT_TRUE(broker.running());
    ASSERT_TRUE(waitUntil([&] { return backlog.unpublishedCount() == 0; }, 15s));
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) { return allInOrder(runIds(m), 10); }, 15s))
        << "runs in the order they came: "
        << ::testing::PrintToString(runIds(subscriber.messages()));
    log.take(publisher);
    EXPECT_EQ(log.count("Publish: connected to"), 2u) << log.all();
    // (Meanwhile the broker that is down reads "Connection refused", under Wine too.)
    EXPECT_EQ(log.count("Publish: connection to " + broker.url() + " lost"), 1u) << log.all();
}

// A broker that takes the runs and delivers none (its access list lets this client publish its
// marks and state, not its runs): with MQTT 5 its acknowledgement says so. No run is marked
// published; one line tells it, however often the runs are tried again; once the broker takes
// them, every run arrives and is marked.
TEST(PublisherBroker, RunsTheBrokerRefusesStayInTheBacklogAndAreSentAgain)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    broker.setAcl(std::string("user ") + BrokerUser + "\ntopic readwrite " + Prefix +
                  "/mark\ntopic readwrite " + Prefix + "/state\ntopic read " + Prefix + "/run\n");
    broker.kill();
    broker.start();
    ASSERT_TRUE(broker.running());
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());

    MemoryBacklog backlog;
    LogLines log;
    Publisher publisher(configFor(broker.url()), rightCredentials(), backlog, quick());
    ASSERT_TRUE(waitUntil([&] { return publisher.connected(); }, 5s));
    storeRuns(backlog, publisher, 3);
    publisher.mark({RunMarkKind::T1, "57°/10s", 57, 10, 1798207260000, 1798207270000});
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) {
            return std::any_of(m.begin(), m.end(), [](const Received& r) {
                return r.topic == std::string(Prefix) + "/mark";
            });
        },
        5s))
        << "the mark, which the list allows";
    // Tried again every 200 ms for a second and a half.
    std::this_thread::sleep_for(1500ms);
    log.take(publisher);
    EXPECT_EQ(backlog.unpublishedCount(), 3u) << "runs marked published that nobody received";
    EXPECT_TRUE(subscriber.on("run").empty());
    EXPECT_EQ(log.count("refused a message on " + std::string(Prefix) +
                        "/run: Not authorized (0x87); the run is kept and sent again"),
              1u)
        << log.all();
    EXPECT_EQ(log.lines.size(), 2u) << "connected, refused: " << log.all();

    // The same connection: the runs go through at their next try, each at its own time (a run
    // refused holds up none behind it, so they may come in another order).
    broker.setAcl(std::string("user ") + BrokerUser + "\ntopic readwrite #\n");
    broker.reload();
    ASSERT_TRUE(waitUntil([&] { return backlog.unpublishedCount() == 0; }, 15s));
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) {
            const std::vector<std::int64_t> ids = runIds(m);
            return std::set<std::int64_t>(ids.begin(), ids.end()) ==
                std::set<std::int64_t>{1, 2, 3};
        },
        15s))
        << ::testing::PrintToString(runIds(subscriber.messages()));
}

// A broker of MQTT 3.1.1 alone refuses a CONNECT of MQTT 5 with a 3.1.1 CONNACK "unacceptable
// protocol version" (as mosquitto 1.x does): the publisher speaks 3.1.1 to it at once, and says
// so once connected. Played by a listener that reads the whole CONNECT, answers it and then only
// reads. (A listener that closes with part of the CONNECT unread resets the connection, and under
// Debian 13's Wine the client then saw only the lost connection, never the CONNACK sent before.)
TEST(PublisherBroker, AnMqtt311BrokerIsSpokenTo311)
{
    using Listener = test::LoopbackListener;
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    std::atomic<bool> stop{false};
    std::vector<int> levels;  // the protocol level of each CONNECT
    std::mutex levelsMutex;
    std::thread server([&] {
        while (!stop) {
            const Listener::Connection c = listener.accept(50);
            if (c == Listener::None)
                continue;
            // Fixed header, a one-byte remaining length (a short CONNECT), "\0\4MQTT", level, the
            // rest of the packet.
            unsigned char packet[2 + 127] = {};
            std::size_t got = 0;
            std::size_t size = 9;
            while (got < size) {
                const long n = Listener::receive(c, packet + got, size - got);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
                if (got >= 2 && packet[1] < 0x80)
                    size = std::max<std::size_t>(9, 2 + packet[1]);
            }
            const int level = got == size && got >= 9 ? packet[8] : -1;
            {
                std::lock_guard lock(levelsMutex);
                levels.push_back(level);
            }
            const unsigned char refused[] = {0x20, 0x02, 0x00, 0x01};
            const unsigned char accepted[] = {0x20, 0x02, 0x00, 0x00};
            Listener::send(c, level == 4 ? accepted : refused, 4);
            if (level == 4) {
                char sink[256];
                while (!stop) {
                    if (Listener::readable(c, 50) && Listener::receive(c, sink, sizeof sink) <= 0)
                        break;
                }
            }
            Listener::close(c);
        }
    });
    MemoryBacklog backlog;
    LogLines log;
    {
        Publisher publisher(configFor("mqtt://127.0.0.1:" + std::to_string(listener.port())),
                            std::nullopt, backlog, quick());
        const bool connected = waitUntil([&] { return publisher.connected(); }, 5s);
        stop = true;
        publisher.stop();
        log.take(publisher);
        EXPECT_TRUE(connected) << log.all();
    }
    server.join();
    EXPECT_EQ(levels, (std::vector<int>{5, 4})) << "MQTT 5 first, then 3.1.1 at once";
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines[0].find("connected to mqtt://127.0.0.1:"), std::string::npos) << log.all();
    EXPECT_NE(log.lines[0].find("(MQTT 3.1.1)"), std::string::npos) << log.all();
    EXPECT_EQ(log.count("no connection"), 0u) << log.all();
}

// The publisher's log lines reach the log as they happen, not at the next once-a-second call.
TEST(PublisherBroker, LogLinesAreWrittenAsTheyHappen)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    test::TempDir dir;
    std::mutex linesMutex;
    std::vector<std::string> lines;
    RunPublishing publishing(configFor(broker.url()), rightCredentials(),
                             dir.file("history.sqlite"), [&](const std::string& line) {
                                 std::lock_guard lock(linesMutex);
                                 lines.push_back(line);
                             });
    const auto logged = [&](const std::string& part) {
        std::lock_guard lock(linesMutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    // No everySecond() here: the line comes by itself, within moments of the connection.
    EXPECT_TRUE(waitUntil([&] { return logged("# Publish: connected to " + broker.url()); }, 2s));
    publishing.stop();
    EXPECT_TRUE(logged("# Publish: disconnected from " + broker.url()));
}

// The program's marks as the broker gets them: named in the order a run takes them, a time mark
// taken after its run's end mark flagged, and the next run starting with no end mark again.
TEST(PublisherBroker, TheProgramsMarksByNameWithATimeMarkAfterTheEndFlagged)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());
    test::TempDir dir;
    RunPublishing publishing(configFor(broker.url()), rightCredentials(),
                             dir.file("history.sqlite"), [](const std::string&) {});
    MeasurementRun run;
    run.startUtcMs = 1798207200000;
    publishing.runStarted(run);
    publishing.markTaken(RunMarkKind::T1, {true, 10, 57, "57°/10s"});
    publishing.markTaken(RunMarkKind::T2, {true, 35, 85, "85°/35s"});
    publishing.markTaken(RunMarkKind::T3, {true, 50, 60, "60°/50s"});
    run.startUtcMs += 96000;
    publishing.runStarted(run);
    publishing.markTaken(RunMarkKind::T3, {true, 50, 61, "61°/50s"});
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) {
            return std::count_if(m.begin(), m.end(),
                                 [](const Received& r) { return r.topic.ends_with("/mark"); }) == 4;
        },
        10s));
    publishing.stop();

    struct Expected {
        const char* kind;
        const char* text;
        std::optional<bool> afterEnd;  // none: the end mark, which has no such member
        const char* runId;
    };
    const Expected expected[] = {
        {"timeMark1", "57°/10s", false, "2026-12-25T14:00:00.000Z"},
        {"endMark", "85°/35s", {}, "2026-12-25T14:00:00.000Z"},
        {"timeMark2", "60°/50s", true, "2026-12-25T14:00:00.000Z"},
        {"timeMark2", "61°/50s", false, "2026-12-25T14:01:36.000Z"},
    };
    const std::vector<Received> marks = subscriber.on("mark");
    ASSERT_EQ(marks.size(), 4u);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(marks[i].payload);
        const test::Json m = json(marks[i]);
        EXPECT_EQ(m["schema"].toInt(), 3);
        EXPECT_EQ(m["kind"].text(), expected[i].kind);
        EXPECT_EQ(m["text"].text(), expected[i].text);
        EXPECT_EQ(m["runId"].text(), expected[i].runId);
        if (expected[i].afterEnd)
            EXPECT_EQ(m["afterEnd"].boolean(), *expected[i].afterEnd);
        else
            EXPECT_FALSE(m.contains("afterEnd"));
    }
}

// A broker that turns the client away: one log line however often it is tried, nothing sent,
// every run still waiting.
TEST(PublisherBroker, RefusedConnectionsLogOneLineAndSendNothing)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    const test::BrokerCertificates& certs = test::brokerCertificates();
    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
        std::optional<Credentials> credentials;
        const char* reason;
    };
    const Case cases[] = {
        {"wrong password", broker.url(), "", Credentials{BrokerUser, "wrong"}, "not authorised"},
        {"no credentials", broker.url(), "", std::nullopt, "not authorised"},
        {"a CA that did not sign the broker's certificate", broker.tlsUrl(), certs.otherCa,
         rightCredentials(), "certificate verify failed"},
        // Without CaFile the system's authorities, none of which signed the test's certificate:
        // the broker is checked all the same.
        {"no CaFile", broker.tlsUrl(), "", rightCredentials(), "certificate verify failed"},
        {"TLS to the plain listener", "mqtts://127.0.0.1:" + std::to_string(broker.port()),
         certs.ca, rightCredentials(), "Publish: no connection"},
    };
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBacklog backlog;
        backlog.add();
        LogLines log;
        Publisher publisher(configFor(c.url, c.caFile), c.credentials, backlog, quick());
        // Tries at 0, 50, 150, 350, 550 and 750 ms at least; a first try still under way then (a
        // TLS handshake that a slow machine, or Wine, ends late) is waited for.
        std::this_thread::sleep_for(800ms);
        waitUntil(
            [&] {
                log.take(publisher);
                return !log.lines.empty();
            },
            5s);
        EXPECT_FALSE(publisher.connected());
        publisher.stop();
        log.take(publisher);
        ASSERT_EQ(log.lines.size(), 1u) << log.all();
        EXPECT_NE(log.lines[0].find("Publish: no connection to " + c.url), std::string::npos)
            << log.all();
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.all();
        EXPECT_EQ(log.all().find(BrokerPassword), std::string::npos);
        EXPECT_EQ(backlog.unpublishedCount(), 1u);
        EXPECT_TRUE(subscriber.on("run").empty());
        EXPECT_TRUE(subscriber.on("state").empty());
    }
}

TEST(PublisherBroker, TlsWithTheRightCaCarriesTheRuns)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());
    MemoryBacklog backlog;
    backlog.add();
    Publisher publisher(configFor(broker.tlsUrl(), test::brokerCertificates().ca),
                        rightCredentials(), backlog, quick());
    ASSERT_TRUE(waitUntil([&] { return backlog.unpublishedCount() == 0; }, 10s));
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) { return allInOrder(runIds(m), 1); }, 10s));
    LogLines log;
    log.take(publisher);
    EXPECT_EQ(log.count("Publish: connected to " + broker.tlsUrl()), 1u) << log.all();
}

// A broker that stops reading: the calls from the window go on returning at once, the connection
// is given up after the keep-alive, the marks that wait are the newest ones, and everything that
// waits goes out once the broker reads again.
TEST(PublisherBroker, ABrokerThatStopsReadingHoldsNothingUp)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());
    ASSERT_TRUE(broker.savedAfter(std::filesystem::file_time_type::clock::now(), 10s));
    MemoryBacklog backlog;
    PublisherTiming timing = quick();
    timing.keepAliveSeconds = 5;  // the least the library takes
    timing.connectTimeout = 1s;
    LogLines log;
    Publisher publisher(configFor(broker.url()), rightCredentials(), backlog, timing);
    ASSERT_TRUE(waitUntil([&] { return publisher.connected(); }, 10s));

    broker.pause();
    constexpr int Marks = 500;
    const auto before = steady_clock::now();
    for (int i = 0; i < Marks; ++i) {
        publisher.mark({RunMarkKind::T2, "85°/30s", 85, i, 1798207200000, 1798207200000 + i});
        publisher.state({85, true, 2, 1798207200000 + i});
    }
    const MeasurementRun run = backlog.add();
    publisher.runStored();
    // No call waited for the broker: one that did would be held until the keep-alive gave the
    // connection up (5 s and more). A call costs a wake-up of the network thread, about a
    // millisecond each under Wine, so the thousand calls take about a second there.
    EXPECT_LT(steady_clock::now() - before, 4s);

    ASSERT_TRUE(waitUntil(
        [&] {
            log.take(publisher);
            return log.count("lost") == 1;
        },
        15s))
        << log.all();
    // The keep-alive's end in words of ours: the library has none for it ("Unknown error.").
    EXPECT_EQ(log.count("lost: no answer within "), 1u) << log.all();
    EXPECT_EQ(log.count("Unknown error"), 0u) << log.all();
    broker.resume();
    ASSERT_TRUE(waitUntil([&] { return backlog.unpublishedCount() == 0; }, 15s));
    ASSERT_TRUE(subscriber.waitFor(
        [&](const std::vector<Received>& m) {
            return !m.empty() && std::any_of(m.begin(), m.end(), [](const Received& r) {
                return r.topic.ends_with("/mark") &&
                    r.payload.find("\"seconds\":499") != std::string::npos;
            });
        },
        15s))
        << "the newest mark never came";
    const std::size_t marks = subscriber.on("mark").size();
    EXPECT_LE(marks, Publisher::MarksWaiting + Publisher::MarksInFlight);
    EXPECT_GE(marks, Publisher::MarksWaiting);
    EXPECT_TRUE(allInOrder(runIds(subscriber.messages()), 1));
}

// A database that fails costs one log line; the runs go out once it answers again. A run that
// changed after it was sent (a late mark) goes out again with the same run id.
TEST(PublisherBroker, AFailingDatabaseAndALateMark)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());
    MemoryBacklog backlog;
    backlog.setFailing(true);
    backlog.add();
    LogLines log;
    Publisher publisher(configFor(broker.url()), rightCredentials(), backlog, quick());
    ASSERT_TRUE(waitUntil([&] { return publisher.connected(); }, 10s));
    std::this_thread::sleep_for(500ms);  // several looks at the backlog
    log.take(publisher);
    EXPECT_EQ(log.count("Publish: history database: database is locked"), 1u) << log.all();
    EXPECT_TRUE(subscriber.on("run").empty());

    backlog.setFailing(false);
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) { return runIds(m).size() == 1; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return backlog.unpublishedCount() == 0; }, 10s));

    backlog.change(1, {true, 30, 85, "85°/30s"});
    publisher.runStored();
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<Received>& m) { return runIds(m).size() == 2; }, 10s));
    const std::vector<Received> runs = subscriber.on("run");
    EXPECT_EQ(json(runs[0])["runId"].text(), json(runs[1])["runId"].text());
    EXPECT_TRUE(json(runs[0])["marks"]["endMark"].isNull());
    EXPECT_EQ(json(runs[1])["marks"]["endMark"]["text"].text(), "85°/30s");
    ASSERT_TRUE(waitUntil([&] { return backlog.unpublishedCount() == 0; }, 10s));
}

// A run the history commits leaves at once, wherever the commit falls between the publisher's
// looks at the backlog: the history tells the publisher after the commit, so the look it makes
// then finds the run. The regular look is a minute away here, so each run that arrives within a
// second came by that word. (How soon it comes is a matter of the machine: tens of ms, under
// Wine too, on an idle one.)
TEST(PublisherBroker, AStoredRunLeavesAtOnceAfterItsCommit)
{
    TestBroker broker;
    ASSERT_TRUE(broker.running());
    Subscriber subscriber(broker, Prefix);
    ASSERT_TRUE(subscriber.waitSubscribed());
    test::TempDir dir;
    const std::string path = dir.file("history.sqlite");
    HistoryBacklog backlog(path);
    PublisherTiming timing;
    timing.backlogInterval = 60s;
    Publisher publisher(configFor(broker.url()), rightCredentials(), backlog, timing);
    ASSERT_TRUE(waitUntil([&] { return publisher.connected(); }, 10s));

    std::mutex mutex;
    std::vector<steady_clock::time_point> commits;
    std::vector<std::string> faults;
    HistoryWriter history(path, 400, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        faults.push_back(line);
    });
    history.setRunStored([&] {
        {
            std::lock_guard lock(mutex);
            commits.push_back(steady_clock::now());
        }
        publisher.runStored();
    });
    constexpr std::size_t Runs = 5;
    for (std::size_t i = 0; i < Runs; ++i) {
        // Commits 230 ms apart: the look after each is its own, not one the last run's began.
        std::this_thread::sleep_for(230ms);
        MeasurementRun run;
        run.startUtcMs = 1798207200000 + std::int64_t(i) * 60000;
        run.endUtcMs = run.startUtcMs + 32000;
        run.degree = 2;
        run.points = {{0, 1}, {0, 2}};
        history.recordClosed(run, true);
        ASSERT_TRUE(subscriber.waitFor(
            [&](const std::vector<Received>& m) {
                return std::count_if(m.begin(), m.end(), [](const Received& r) {
                           return r.topic.ends_with("/run");
                       }) > std::ptrdiff_t(i);
            },
            5s))
            << "run " << i;
    }
    history.waitIdle();

    const std::vector<Received> runs = subscriber.on("run");
    std::lock_guard lock(mutex);
    EXPECT_TRUE(faults.empty()) << faults.front();
    ASSERT_EQ(runs.size(), Runs);
    ASSERT_EQ(commits.size(), Runs);
    const std::int64_t firstId = json(runs[0])["historyId"].toInt();
    for (std::size_t i = 0; i < Runs; ++i) {
        EXPECT_EQ(json(runs[i])["historyId"].toInt(), firstId + std::int64_t(i));
        const auto gap = duration_cast<milliseconds>(runs[i].at - commits[i]);
        EXPECT_LT(gap.count(), 1000)
            << "run " << i << " reached the broker " << gap.count() << " ms after its commit";
    }
    publisher.stop();
}

}  // namespace
}  // namespace konsivo
