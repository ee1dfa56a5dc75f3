#pragma once
// The MQTT publisher: one thread of its own that holds the broker connection (libmosquitto) and
// publishes under the configured prefix
//   <prefix>/mark   QoS 1, one message a mark as it is taken
//   <prefix>/run    QoS 1, one message a run, from the backlog (backlog.h), oldest first
//   <prefix>/state  retained: online with the state shown once a second; offline as the last will
//                   and at an orderly stop
// (messages.h has the JSON). The calls below may come from any thread (mark and state from the
// GUI thread, runStored from the history's writer thread) and never wait on the network: each
// takes a mutex for a few instructions, leaves its message and wakes the thread.
//
// While the broker is away the thread tries again after 1 s, then waiting twice as long each time
// up to a limit; each change of the connection's state is one "#" log line, not one a try. The
// runs wait in the backlog; marks wait in memory, at most MarksWaiting of them (the newest), as
// their run's message holds them all anyway; of the state only the newest counts. Runs are sent a
// few at a time and marked published when the broker acknowledges them; the ones in flight when
// the connection goes are sent again on the next one, so a consumer may see a run twice, with the
// same run id. The publisher speaks MQTT 5 (3.1.1 with a broker that refuses 5), so that a broker
// that takes a message but will not deliver it (an ACL, a topic it refuses) says so in its
// acknowledgement: such a run is not marked published but logged, kept and tried again later; such
// a mark is logged and left to its run's message. A broker that stops reading holds back the
// marks and runs in flight (the windows below) and the state messages; a connection with no answer
// for twice the keep-alive ends. The broker's name is looked up, and the connection begun, on a
// short-lived thread of its own: the publisher's thread, and so a stop, never waits for a name
// server; a lookup still running at the stop is left to end on its own.
//
// Errors in publish/: the network's and the backlog's faults become log lines (a log sink, or
// takeLogLines), never exceptions to the caller; the backlog throws std::exception to the
// publisher's thread (backlog.h); the settings and the credentials return their refusal as text.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "publish/backlog.h"
#include "publish/credentials.h"
#include "publish/net_wait.h"
#include "publish/publish_config.h"

struct mosquitto;
struct mqtt5__property;

namespace konsivo {

struct PublisherTiming {
    std::chrono::milliseconds retryFirst{1000};
    std::chrono::milliseconds retryLimit{15000};
    // A connection that has not been accepted by then is given up and tried again.
    std::chrono::milliseconds connectTimeout{10000};
    int keepAliveSeconds = 10;  // at least 5: the library refuses less
    // How often the backlog is looked at while connected, besides after each acknowledged run
    // and each runStored().
    std::chrono::milliseconds backlogInterval{1000};
    // At stop, how long the marks and runs in flight and the offline message may take: the
    // whole stop stays under a second, whatever the network does.
    std::chrono::milliseconds goodbyeWait{750};
};

// What a failed connection attempt comes to, for the log's one line per change of state: the
// same kind from one try to the next is the same state, whatever its words. rc is libmosquitto's
// code (MOSQ_ERR_...), error the errno of a MOSQ_ERR_ERRNO, tls whether the connection is TLS and
// answered whether the broker had answered the CONNECT. A TLS connection that fails before the
// broker's answer is one kind however the TLS library words it (a certificate the CA did not
// sign is "certificate verify failed" on one try and "Protocol error" on the next); a refused
// TCP connection and a timeout stay kinds of their own.
std::string connectionFailureKind(int rc, int error, bool tls, bool answered);

class Publisher {
public:
    static constexpr std::size_t RunsInFlight = 4;
    static constexpr std::size_t MarksInFlight = 16;
    static constexpr std::size_t MarksWaiting = 64;

    // A log line (without "# "), written from the publisher's thread as it happens.
    using LogSink = std::function<void(const std::string& line)>;

    // Starts the thread; the first connection is tried at once. backlog must outlive the
    // publisher and is used on its thread only. Without a log sink the lines wait for
    // takeLogLines().
    Publisher(PublishConfig config, std::optional<Credentials> credentials, RunBacklog& backlog,
              PublisherTiming timing = {}, LogSink logSink = {});
    // stop().
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    void mark(PublishMark mark);
    void state(const PublishState& state);
    // A run has been committed to the backlog: it is looked for now rather than at the next
    // interval.
    void runStored();

    // The log lines (without "# ") since the last call, for the caller to write.
    std::vector<std::string> takeLogLines();
    // Sends what is in flight and the offline message within goodbyeWait, disconnects and ends
    // the thread. Later calls of the functions above do nothing.
    void stop();

    // Whether the broker has accepted the connection (for tests and the log).
    bool connected() const;

private:
    struct Flight {
        bool isRun = false;
        MeasurementRun run;
        PublishMark mark;
    };
    using Clock = std::chrono::steady_clock;
    struct PendingConnect;

    void threadMain();
    bool step(Clock::time_point wakeAt);
    void tryConnection();
    void connectDone();
    void giveUpPendingConnect();
    void dropPendingConnect();
    void endConnection(const std::string& reason);
    void sendWork();
    void sendBacklog();
    bool publish(const std::string& subtopic, const std::string& payload, int qos, bool retain,
                 int* mid);
    bool refusedForMqtt5(int rc);
    std::string describe(int rc);
    std::string libraryText(int rc) const;
    void log(std::string line);
    void refused(const Flight& flight, int reason);
    void goodbye();
    void wake();

    // libmosquitto's callbacks, on the thread.
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid, int reason,
                          const mqtt5__property* properties);
    static void onLog(mosquitto*, void* self, int level, const char* text);

    const LogSink logSink_;
    const PublishConfig config_;
    const std::optional<Credentials> credentials_;
    RunBacklog& backlog_;
    const PublisherTiming timing_;
    const std::string url_;
    WakeSignal wake_;  // wakes the publisher's thread

    // Shared with the GUI thread.
    mutable std::mutex mutex_;
    std::deque<PublishMark> marks_;
    std::optional<PublishState> state_;
    bool runStored_ = false;
    bool stopping_ = false;
    bool connected_ = false;
    std::vector<std::string> logLines_;

    // The thread's own.
    mosquitto* mosq_ = nullptr;
    // The name's lookup and the connect's start, on a thread of their own (a name server may
    // hold them for tens of seconds): while it runs, the client is its, not mosq_.
    std::shared_ptr<PendingConnect> pending_;
    // MQTT 5 where the broker speaks it (its acknowledgement then tells a refused message); 3.1.1
    // from the first broker that refuses 5 on.
    int protocol_ = 0;
    bool fallBack_ = false;  // this attempt was refused for its protocol: the next one at once
    // Runs the broker refused (PUBACK reason 0x80 or above), by history id: tried again after the
    // retry limit.
    std::map<std::int64_t, Clock::time_point> refusedRuns_;
    std::string refusalLogged_;
    bool accepted_ = false;
    std::optional<std::string> failure_;
    std::string libraryError_;
    int connectError_ = 0;  // errno as the connect left it: why a TLS connect later found no peer
    std::string failureKind_;  // of failure_, when its words may differ from try to try
    std::string lastLogged_;  // the kind last logged, empty while connected
    bool wasConnected_ = false;
    Clock::time_point attemptDeadline_{};
    Clock::time_point nextAttempt_{};
    Clock::time_point nextBacklog_{};
    std::chrono::milliseconds retryDelay_{};
    std::map<int, Flight> inFlight_;
    std::set<std::int64_t> runsInFlight_;
    std::size_t marksInFlight_ = 0;
    std::deque<MeasurementRun> ackedUnmarked_;
    bool backlogDue_ = false;
    std::string backlogFault_;
    int goodbyeMid_ = -1;
    bool goodbyeAcked_ = false;

    std::thread thread_;
};

}  // namespace konsivo
