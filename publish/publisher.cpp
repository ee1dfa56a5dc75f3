#include "publish/publisher.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "publish/messages.h"
#include "publish/net_wait.h"
#include "publish/system_certificates.h"
#include "run/utc_time.h"

namespace konsivo {

namespace {

using namespace std::chrono;

std::once_flag libraryReady;

// Lines nobody took are not kept for ever.
constexpr std::size_t LogLinesKept = 100;
// Acknowledged runs whose mark the database refused, tried again at each look at the backlog.
constexpr std::size_t AckedUnmarkedKept = 64;
// The library's own limit sits above ours, so that ours is the one that holds.
constexpr int LibraryInFlight = 64;
// Runs the broker refused, remembered for their next try; beyond this the oldest is tried sooner.
constexpr std::size_t RefusedRunsKept = 64;

// The state of a TLS set-up that failed, however the library words it.
constexpr const char* TlsSetUp = "tls";

// A CONNACK's code as the log tells it: MQTT 5's reason codes that have a 3.1.1 return code of the
// same meaning read as that one does, so a refusal reads the same whichever the broker spoke.
std::string connackText(int rc, bool v5)
{
    if (v5) {
        switch (rc) {
        case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION: rc = CONNACK_REFUSED_PROTOCOL_VERSION; break;
        case MQTT_RC_CLIENTID_NOT_VALID: rc = CONNACK_REFUSED_IDENTIFIER_REJECTED; break;
        case MQTT_RC_SERVER_UNAVAILABLE: rc = CONNACK_REFUSED_SERVER_UNAVAILABLE; break;
        case MQTT_RC_BAD_USERNAME_OR_PASSWORD: rc = CONNACK_REFUSED_BAD_USERNAME_PASSWORD; break;
        case MQTT_RC_NOT_AUTHORIZED: rc = CONNACK_REFUSED_NOT_AUTHORIZED; break;
        default: return mosquitto_reason_string(rc);
        }
    }
    return mosquitto_connack_string(rc);
}

std::string hex2(int code)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(code >> 4) & 0xF] + digits[code & 0xF];
}

}  // namespace

std::string connectionFailureKind(int rc, int error, bool tls, bool answered)
{
    if (rc == MOSQ_ERR_ERRNO) {
        // These come from the TCP connection itself, before TLS has a say.
        if (tls && !answered && !isConnectionLevelError(error))
            return TlsSetUp;
        // A host that closes the connection before the broker answers is reset at one try and a
        // broken pipe at the next, as the close meets the read or the write: one state.
        if (!answered && error == EPIPE)
            error = ECONNRESET;
        return "errno " + std::to_string(error);
    }
    if (tls && !answered &&
        (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE || rc == MOSQ_ERR_PROTOCOL ||
         rc == MOSQ_ERR_CONN_LOST))
        return TlsSetUp;
    return "rc " + std::to_string(rc);
}

// A connect begun on its own thread. The last of the two owners to let go destroys the client
// and the signal: the publisher after the connect returned, or the connect's thread when the
// publisher gave it up meanwhile.
struct Publisher::PendingConnect {
    std::mutex mutex;
    mosquitto* mosq = nullptr;
    WakeSignal done;  // raised once the connect has returned
    bool returned = false;
    bool abandoned = false;
    int rc = MOSQ_ERR_SUCCESS;
    int error = 0;  // errno after the connect
    ~PendingConnect()
    {
        if (mosq)
            mosquitto_destroy(mosq);
    }
};

Publisher::Publisher(PublishConfig config, std::optional<Credentials> credentials,
                     RunBacklog& backlog, PublisherTiming timing, LogSink logSink)
    : logSink_(std::move(logSink)),
      config_(std::move(config)),
      credentials_(std::move(credentials)),
      backlog_(backlog),
      timing_(timing),
      url_(brokerUrl(config_.broker)),
      retryDelay_(timing.retryFirst)
{
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    // Before the thread that writes to the broker begins; each time, whatever was set since.
    ignoreBrokenPipeSignal();
    thread_ = std::thread([this] { threadMain(); });
}

Publisher::~Publisher() { stop(); }

void Publisher::mark(PublishMark mark)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        marks_.push_back(std::move(mark));
        if (marks_.size() > MarksWaiting)
            marks_.pop_front();
    }
    // Outside the lock, so that the thread does not wake only to wait for the mutex.
    wake();
}

void Publisher::state(const PublishState& state)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        state_ = state;
    }
    wake();
}

void Publisher::runStored()
{
    {
        std::lock_guard lock(mutex_);
        runStored_ = true;
    }
    wake();
}

std::vector<std::string> Publisher::takeLogLines()
{
    std::lock_guard lock(mutex_);
    return std::exchange(logLines_, {});
}

void Publisher::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
}

bool Publisher::connected() const
{
    std::lock_guard lock(mutex_);
    return connected_;
}

void Publisher::wake() { wake_.raise(); }

void Publisher::log(std::string line)
{
    // Written as it happens, from this thread: the log is made for that.
    if (logSink_) {
        logSink_(line);
        return;
    }
    std::lock_guard lock(mutex_);
    if (logLines_.size() < LogLinesKept)
        logLines_.push_back(std::move(line));
}

void Publisher::threadMain()
{
    nextAttempt_ = Clock::now();
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            if (std::exchange(runStored_, false))
                backlogDue_ = true;
        }
        const Clock::time_point now = Clock::now();
        if (!mosq_ && !pending_ && now >= nextAttempt_)
            tryConnection();
        if (mosq_ && accepted_) {
            sendWork();
            if (failure_)
                endConnection(*failure_);
        }
        // The library's keep-alive wants a look at least once a second.
        Clock::time_point wakeAt = now + seconds(1);
        if (pending_)
            wakeAt = attemptDeadline_;
        else if (!mosq_)
            wakeAt = nextAttempt_;
        else if (!accepted_)
            wakeAt = std::min(wakeAt, attemptDeadline_);
        else if (runsInFlight_.size() < RunsInFlight)
            wakeAt = std::min(wakeAt, nextBacklog_);
        step(wakeAt);
    }
    goodbye();
    dropPendingConnect();
    if (mosq_) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }
    std::lock_guard lock(mutex_);
    connected_ = false;
}

bool Publisher::step(Clock::time_point wakeAt)
{
    SocketWait waits[2] = {{wake_.handle()}, {}};
    std::size_t count = 1;
    if (pending_) {
        waits[1] = {pending_->done.handle()};
        count = 2;
    } else if (mosq_ && mosquitto_socket(mosq_) >= 0) {
        waits[1] = {mosquitto_socket(mosq_), true, mosquitto_want_write(mosq_)};
        count = 2;
    }
    const auto wait = duration_cast<milliseconds>(wakeAt - Clock::now()).count();
    const int timeout = static_cast<int>(std::clamp<long long>(wait, 0, 1000));
    if (!waitForSockets(waits, count, timeout))
        return false;
    if (waits[0].readable)
        wake_.clear();
    if (pending_) {
        if (waits[1].readable)
            connectDone();
        else if (Clock::now() >= attemptDeadline_)
            giveUpPendingConnect();
        return true;
    }
    if (!mosq_)
        return true;

    int rc = MOSQ_ERR_SUCCESS;
    if (count == 2 && waits[1].readable)
        rc = mosquitto_loop_read(mosq_, 1);
    // What the broker said before it hung up has been read (a refusal, a CONNACK) first.
    if (rc == MOSQ_ERR_SUCCESS && count == 2 && waits[1].readable && !accepted_ && !failure_ &&
        !fallBack_ && mosquitto_socket(mosq_) == waits[1].handle) {
        if (const int error = failedConnectError(waits[1].handle, connectError_)) {
            errno = error;
            rc = MOSQ_ERR_ERRNO;
        }
    }
    if (rc == MOSQ_ERR_SUCCESS && count == 2 && waits[1].writable)
        rc = mosquitto_loop_write(mosq_, 1);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_misc(mosq_);
    if (rc != MOSQ_ERR_SUCCESS && !failure_ && !refusedForMqtt5(rc))
        failure_ = describe(rc);
    if (!accepted_ && !failure_ && Clock::now() >= attemptDeadline_)
        failure_ = "no answer within " +
            std::to_string(duration_cast<seconds>(timing_.connectTimeout).count()) + " s";
    if (failure_)
        endConnection(*failure_);
    return true;
}

bool Publisher::refusedForMqtt5(int rc)
{
    // A broker of MQTT 3.1.1 only refuses 5 with a 3.1.1 CONNACK, which has none of MQTT 5's
    // properties. Older releases of the library tell that as the refusal (onConnect); newer ones
    // only as a malformed packet (from the read, and to onDisconnect), before any CONNACK callback.
    // Nothing but the CONNACK can come before it, so that is this refusal too: the next attempt,
    // at once, speaks 3.1.1.
    if (rc != MOSQ_ERR_MALFORMED_PACKET || protocol_ != MQTT_PROTOCOL_V5 || accepted_)
        return false;
    protocol_ = MQTT_PROTOCOL_V311;
    fallBack_ = true;
    failure_ = connackText(CONNACK_REFUSED_PROTOCOL_VERSION, false);
    return true;
}

std::string Publisher::describe(int rc)
{
    // errno is read first, before anything else can change it.
    const int error = errno;
    failureKind_ = connectionFailureKind(rc, error, config_.broker.tls, accepted_);
    // A TLS set-up that failed is told by the library as any of several codes (a failed read of
    // the handshake as errno EPROTO, "Protocol error"), the reason itself only in its log.
    if (!libraryError_.empty() &&
        (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE || failureKind_ == TlsSetUp))
        return libraryError_;
    if (rc == MOSQ_ERR_ERRNO)
        return error != 0 ? socketErrorText(error) : "connection lost";
    if (rc == MOSQ_ERR_UNKNOWN && error != 0)
        return socketErrorText(error);
    return libraryText(rc);
}

std::string Publisher::libraryText(int rc) const
{
    // An MQTT 5 broker's DISCONNECT carries a reason code (server shutting down, session taken
    // over), which the library hands on as it is.
    if (rc >= 0x80)
        return mosquitto_reason_string(rc);
    // Codes the library has no text for ("Unknown error.").
    switch (rc) {
    case MOSQ_ERR_KEEPALIVE:
        return "no answer within " + std::to_string(2 * timing_.keepAliveSeconds) + " s";
    case MOSQ_ERR_LOOKUP: return "the broker's name cannot be looked up";
    case MOSQ_ERR_UNKNOWN: return "connection failed";
    case MOSQ_ERR_TIMEOUT: return "timed out";
    case MOSQ_ERR_ADMINISTRATIVE_ACTION: return "disconnected by the broker's administrator";
    case MOSQ_ERR_MALFORMED_UTF8: return "a topic or text that is not UTF-8";
    default: break;
    }
    const std::string text = mosquitto_strerror(rc);
    if (text == "Unknown error.")
        return "libmosquitto error " + std::to_string(rc);
    return text;
}

void Publisher::tryConnection()
{
    failure_.reset();
    failureKind_.clear();
    accepted_ = false;
    libraryError_.clear();
    attemptDeadline_ = Clock::now() + timing_.connectTimeout;
    // A fresh client for each connection: nothing of the last one's queues survives it, so what
    // is in flight is what this object knows of, and the backlog is the one source of runs.
    mosq_ = mosquitto_new(config_.clientId.c_str(), true, this);
    if (!mosq_) {
        endConnection("out of memory");
        return;
    }
    if (protocol_ == 0)
        protocol_ = MQTT_PROTOCOL_V5;
    fallBack_ = false;
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, protocol_);
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_max_inflight_messages_set(mosq_, LibraryInFlight);
    mosquitto_connect_callback_set(mosq_, &Publisher::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &Publisher::onDisconnect);
    mosquitto_publish_v5_callback_set(mosq_, &Publisher::onPublish);
    mosquitto_log_callback_set(mosq_, &Publisher::onLog);

    const std::string stateTopic = config_.topic + "/" + StateTopic;
    const std::string will = offlineMessage();
    int rc = mosquitto_will_set(mosq_, stateTopic.c_str(), static_cast<int>(will.size()),
                                will.data(), 1, true);
    if (rc == MOSQ_ERR_SUCCESS && credentials_)
        rc = mosquitto_username_pw_set(mosq_, credentials_->user.c_str(),
                                       credentials_->password.c_str());
    if (rc != MOSQ_ERR_SUCCESS) {
        endConnection(describe(rc));
        return;
    }
    if (config_.broker.tls) {
        if (config_.caFile.empty()) {
            rc = useSystemCertificates(mosq_, config_.broker.host);
        } else {
            rc = mosquitto_tls_set(mosq_, config_.caFile.c_str(), nullptr, nullptr, nullptr,
                                   nullptr);
            if (rc != MOSQ_ERR_SUCCESS) {
                endConnection("CaFile " + config_.caFile + " cannot be read");
                return;
            }
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            endConnection(describe(rc));
            return;
        }
    }
    // The lookup of the broker's name happens inside the connect, and may wait for a name server
    // that does not answer: the connect runs on a thread of its own, which this one waits for
    // only as a poll does, and gives up at the stop or the attempt's deadline. On that thread the
    // TCP connect is waited for too (the socket is non-blocking after it): newer releases of the
    // library begin a TLS handshake inside the connect, and a refusal that came while the TCP
    // connect was still under way failed the handshake's first write and was told as "A TLS error
    // occurred.", the refusal itself lost.
    std::shared_ptr<PendingConnect> pending;
    try {
        pending = std::make_shared<PendingConnect>();
    } catch (const std::system_error& e) {
        endConnection(e.what());
        return;
    }
    pending->mosq = std::exchange(mosq_, nullptr);
    pending_ = pending;
    std::thread([pending, host = config_.broker.host, port = config_.broker.port,
                 keepAlive = timing_.keepAliveSeconds] {
        errno = 0;
        const int result = mosquitto_connect(pending->mosq, host.c_str(), port, keepAlive);
        const int error = errno;
        std::lock_guard lock(pending->mutex);
        pending->rc = result;
        pending->error = error;
        pending->returned = true;
        if (pending->abandoned) {
            // Nobody waits for this client any more.
            mosquitto_destroy(pending->mosq);
            pending->mosq = nullptr;
            return;
        }
        pending->done.raise();
    }).detach();
}

void Publisher::connectDone()
{
    std::shared_ptr<PendingConnect> pending = std::exchange(pending_, nullptr);
    int rc = MOSQ_ERR_SUCCESS;
    {
        std::lock_guard lock(pending->mutex);
        mosq_ = std::exchange(pending->mosq, nullptr);
        rc = pending->rc;
        errno = pending->error;
        connectError_ = pending->error;
    }
    if (rc != MOSQ_ERR_SUCCESS)
        endConnection(describe(rc));
}

void Publisher::giveUpPendingConnect()
{
    dropPendingConnect();
    endConnection("no answer within " +
                  std::to_string(duration_cast<seconds>(timing_.connectTimeout).count()) + " s");
}

void Publisher::dropPendingConnect()
{
    if (!pending_)
        return;
    std::shared_ptr<PendingConnect> pending = std::exchange(pending_, nullptr);
    std::lock_guard lock(pending->mutex);
    if (pending->returned) {
        // Returned meanwhile: the client goes with the last owner.
        return;
    }
    pending->abandoned = true;
}

void Publisher::endConnection(const std::string& reason)
{
    if (mosq_) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }
    // The marks in flight go back before the ones waiting, in the order they were taken.
    std::vector<PublishMark> back;
    for (auto& [mid, flight] : inFlight_) {
        if (!flight.isRun)
            back.push_back(std::move(flight.mark));
    }
    inFlight_.clear();
    runsInFlight_.clear();
    marksInFlight_ = 0;
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
        for (auto it = back.rbegin(); it != back.rend(); ++it)
            marks_.push_front(std::move(*it));
        while (marks_.size() > MarksWaiting)
            marks_.pop_front();
    }

    if (fallBack_) {
        // Refused for MQTT 5 alone: 3.1.1 is tried at once, and only its outcome is told.
        fallBack_ = false;
        failureKind_.clear();
        wasConnected_ = false;
        accepted_ = false;
        failure_.reset();
        nextAttempt_ = Clock::now();
        return;
    }
    // One line for each change of state: the words of the first try of a kind stand for the tries
    // after it.
    const std::string kind = failureKind_.empty() ? reason : std::exchange(failureKind_, {});
    if (wasConnected_)
        log("Publish: connection to " + url_ + " lost: " + reason);
    else if (kind != lastLogged_)
        log("Publish: no connection to " + url_ + ": " + reason);
    lastLogged_ = kind;
    if (accepted_)
        retryDelay_ = timing_.retryFirst;
    wasConnected_ = false;
    accepted_ = false;
    failure_.reset();
    nextAttempt_ = Clock::now() + retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2, timing_.retryLimit);
}

bool Publisher::publish(const std::string& subtopic, const std::string& payload, int qos,
                        bool retain, int* mid)
{
    const std::string topic = config_.topic + "/" + subtopic;
    errno = 0;
    const int rc = mosquitto_publish(mosq_, mid, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        if (!failure_)
            failure_ = describe(rc);
        return false;
    }
    return true;
}

void Publisher::sendWork()
{
    std::vector<PublishMark> marks;
    std::optional<PublishState> state;
    {
        std::lock_guard lock(mutex_);
        while (marksInFlight_ + marks.size() < MarksInFlight && !marks_.empty()) {
            marks.push_back(std::move(marks_.front()));
            marks_.pop_front();
        }
        state = std::exchange(state_, std::nullopt);
    }
    for (std::size_t i = 0; i < marks.size(); ++i) {
        int mid = 0;
        if (failure_ || !publish(MarkTopic, markMessage(marks[i]), 1, false, &mid)) {
            // Kept for the next connection, ahead of the ones that came later.
            std::lock_guard lock(mutex_);
            for (std::size_t j = marks.size(); j > i; --j)
                marks_.push_front(std::move(marks[j - 1]));
            while (marks_.size() > MarksWaiting)
                marks_.pop_front();
            break;
        }
        inFlight_[mid] = Flight{false, {}, std::move(marks[i])};
        ++marksInFlight_;
    }
    // The state is the one message that may be left out: the next second brings a newer one. A
    // broker that does not read leaves it out, rather than let it pile up here.
    if (state && !failure_ && !mosquitto_want_write(mosq_))
        publish(StateTopic, stateMessage(*state), 0, true, nullptr);

    if (!failure_ && runsInFlight_.size() < RunsInFlight &&
        (backlogDue_ || Clock::now() >= nextBacklog_))
        sendBacklog();
}

void Publisher::sendBacklog()
{
    backlogDue_ = false;
    nextBacklog_ = Clock::now() + timing_.backlogInterval;
    try {
        while (!ackedUnmarked_.empty()) {
            backlog_.markPublished(ackedUnmarked_.front());
            ackedUnmarked_.pop_front();
        }
        const Clock::time_point now = Clock::now();
        std::size_t resting = 0;  // refused runs whose next try is still to come
        for (const auto& [id, retryAt] : refusedRuns_)
            resting += retryAt > now ? 1 : 0;
        std::vector<MeasurementRun> runs = backlog_.unpublished(
            RunsInFlight + runsInFlight_.size() + ackedUnmarked_.size() + resting);
        for (const std::string& note : backlog_.takeNotes())
            log("Publish: " + note);
        backlogFault_.clear();
        for (MeasurementRun& run : runs) {
            if (runsInFlight_.size() >= RunsInFlight)
                break;
            if (runsInFlight_.count(run.id))
                continue;
            if (const auto r = refusedRuns_.find(run.id);
                r != refusedRuns_.end() && r->second > now)
                continue;
            int mid = 0;
            if (!publish(RunTopic, runMessage(run), 1, false, &mid))
                return;
            runsInFlight_.insert(run.id);
            inFlight_[mid] = Flight{true, std::move(run), {}};
        }
    } catch (const std::exception& e) {
        if (e.what() != backlogFault_)
            log(std::string("Publish: history database: ") + e.what());
        backlogFault_ = e.what();
    }
}

void Publisher::goodbye()
{
    if (!mosq_ || !accepted_)
        return;
    // A last look at what waits, then the offline message after it.
    backlogDue_ = true;
    sendWork();
    int mid = 0;
    if (!failure_ && publish(StateTopic, offlineMessage(), 1, true, &mid))
        goodbyeMid_ = mid;
    const Clock::time_point deadline = Clock::now() + timing_.goodbyeWait;
    while (mosq_ && accepted_ && Clock::now() < deadline) {
        if (goodbyeAcked_ && inFlight_.empty())
            break;
        step(std::min(deadline, Clock::now() + milliseconds(100)));
    }
    if (mosq_) {
        mosquitto_disconnect(mosq_);
        log("Publish: disconnected from " + url_);
    }
}

void Publisher::onConnect(mosquitto*, void* self, int rc)
{
    auto& p = *static_cast<Publisher*>(self);
    const bool v5 = p.protocol_ == MQTT_PROTOCOL_V5;
    if (rc != 0) {
        // A broker of MQTT 3.1.1 only refuses 5 with a 3.1.1 CONNACK, which the library tells as
        // this reason: the next attempt, at once, speaks 3.1.1, and so do all after it.
        if (v5 &&
            (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION ||
             rc == CONNACK_REFUSED_PROTOCOL_VERSION)) {
            p.protocol_ = MQTT_PROTOCOL_V311;
            p.fallBack_ = true;
        }
        if (!p.failure_) {
            p.failure_ = connackText(rc, v5);
            p.failureKind_ = "refused " + std::to_string(rc);
        }
        return;
    }
    p.accepted_ = true;
    p.wasConnected_ = true;
    p.retryDelay_ = p.timing_.retryFirst;
    p.lastLogged_.clear();
    std::optional<PublishState> state;
    {
        std::lock_guard lock(p.mutex_);
        p.connected_ = true;
        state = std::exchange(p.state_, std::nullopt);
    }
    p.log("Publish: connected to " + p.url_ + " as " + p.config_.clientId +
          (v5 ? "" : " (MQTT 3.1.1)"));
    p.publish(StateTopic, state ? stateMessage(*state) : onlineMessage(utcMs(system_clock::now())),
              1, true, nullptr);
    p.backlogDue_ = true;
}

void Publisher::onDisconnect(mosquitto*, void* self, int rc)
{
    auto& p = *static_cast<Publisher*>(self);
    if (!p.failure_ && !p.refusedForMqtt5(rc))
        p.failure_ = rc == 0 ? std::string("disconnected") : p.describe(rc);
}

void Publisher::onPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property*)
{
    auto& p = *static_cast<Publisher*>(self);
    const auto it = p.inFlight_.find(mid);
    if (it == p.inFlight_.end()) {
        if (mid == p.goodbyeMid_)
            p.goodbyeAcked_ = true;
        return;
    }
    // 0x80 and above: the broker took the message and will not deliver it.
    if (reason >= 0x80) {
        p.refused(it->second, reason);
        p.inFlight_.erase(it);
        return;
    }
    if (it->second.isRun) {
        p.refusedRuns_.erase(it->second.run.id);
        p.refusalLogged_.clear();
        p.runsInFlight_.erase(it->second.run.id);
        try {
            p.backlog_.markPublished(it->second.run);
        } catch (const std::exception& e) {
            // Sent again only if it cannot be marked before the list is full.
            p.ackedUnmarked_.push_back(std::move(it->second.run));
            if (p.ackedUnmarked_.size() > AckedUnmarkedKept)
                p.ackedUnmarked_.pop_front();
            if (e.what() != p.backlogFault_)
                p.log(std::string("Publish: history database: ") + e.what());
            p.backlogFault_ = e.what();
        }
        p.backlogDue_ = p.backlogFault_.empty();
    } else {
        --p.marksInFlight_;
    }
    p.inFlight_.erase(it);
}

void Publisher::refused(const Flight& flight, int reason)
{
    const std::string topic = config_.topic + "/" + (flight.isRun ? RunTopic : MarkTopic);
    const std::string why =
        std::string(mosquitto_reason_string(reason)) + " (" + hex2(reason) + ")";
    if (flight.isRun) {
        // Not published: kept in the backlog and sent again later, when the broker may take it.
        runsInFlight_.erase(flight.run.id);
        refusedRuns_[flight.run.id] = Clock::now() + timing_.retryLimit;
        while (refusedRuns_.size() > RefusedRunsKept)
            refusedRuns_.erase(refusedRuns_.begin());
    } else {
        // The mark's run message carries it all the same.
        --marksInFlight_;
    }
    // One line for a refusal, not one a message: a new one only when the reason or the topic
    // changes, or after a run went through.
    const std::string line = "Publish: " + url_ + " refused a message on " + topic + ": " + why;
    if (line != refusalLogged_) {
        log(line + (flight.isRun ? "; the run is kept and sent again" : ""));
        refusalLogged_ = line;
    }
}

void Publisher::onLog(mosquitto*, void* self, int level, const char* text)
{
    // The library tells the reason of a TLS failure only here.
    if ((level & MOSQ_LOG_ERR) && text)
        static_cast<Publisher*>(self)->libraryError_ = text;
}

}  // namespace konsivo
