#include "publish/publisher.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "publish/messages.h"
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

}  // namespace

std::string connectionFailureKind(int rc, int error, bool tls, bool answered)
{
    if (rc == MOSQ_ERR_ERRNO) {
        // These come from the TCP connection itself, before TLS has a say.
        const bool tcp = error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH ||
            error == ETIMEDOUT || error == EADDRNOTAVAIL;
        if (tls && !answered && !tcp)
            return "tls";
        return "errno " + std::to_string(error);
    }
    if (tls && !answered &&
        (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE || rc == MOSQ_ERR_PROTOCOL ||
         rc == MOSQ_ERR_CONN_LOST))
        return "tls";
    return "rc " + std::to_string(rc);
}

Publisher::Publisher(PublishConfig config, std::optional<Credentials> credentials,
                     RunBacklog& backlog, PublisherTiming timing)
    : config_(std::move(config)),
      credentials_(std::move(credentials)),
      backlog_(backlog),
      timing_(timing),
      url_(brokerUrl(config_.broker)),
      retryDelay_(timing.retryFirst)
{
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread([this] { threadMain(); });
}

Publisher::~Publisher()
{
    stop();
    ::close(wakeFd_);
}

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

void Publisher::wake()
{
    const std::uint64_t one = 1;
    // A full counter still wakes the thread; nothing else can go wrong with an eventfd.
    (void)!::write(wakeFd_, &one, sizeof one);
}

void Publisher::log(std::string line)
{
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
        if (!mosq_ && now >= nextAttempt_)
            tryConnection();
        if (mosq_ && accepted_) {
            sendWork();
            if (failure_)
                endConnection(*failure_);
        }
        // The library's keep-alive wants a look at least once a second.
        Clock::time_point wakeAt = now + seconds(1);
        if (!mosq_)
            wakeAt = nextAttempt_;
        else if (!accepted_)
            wakeAt = std::min(wakeAt, attemptDeadline_);
        else if (runsInFlight_.size() < RunsInFlight)
            wakeAt = std::min(wakeAt, nextBacklog_);
        step(wakeAt);
    }
    goodbye();
    if (mosq_) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }
    std::lock_guard lock(mutex_);
    connected_ = false;
}

bool Publisher::step(Clock::time_point wakeAt)
{
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}};
    nfds_t count = 1;
    if (mosq_ && mosquitto_socket(mosq_) >= 0) {
        fds[1].fd = mosquitto_socket(mosq_);
        fds[1].events = static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0));
        count = 2;
    }
    const auto wait = duration_cast<milliseconds>(wakeAt - Clock::now()).count();
    const int timeout = static_cast<int>(std::clamp<long long>(wait, 0, 1000));
    if (::poll(fds, count, timeout) < 0 && errno != EINTR)
        return false;
    if (fds[0].revents & POLLIN) {
        std::uint64_t value = 0;
        (void)!::read(wakeFd_, &value, sizeof value);
    }
    if (!mosq_)
        return true;

    int rc = MOSQ_ERR_SUCCESS;
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        rc = mosquitto_loop_read(mosq_, 1);
    if (rc == MOSQ_ERR_SUCCESS && count == 2 && (fds[1].revents & POLLOUT))
        rc = mosquitto_loop_write(mosq_, 1);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_misc(mosq_);
    if (rc != MOSQ_ERR_SUCCESS && !failure_)
        failure_ = describe(rc);
    if (!accepted_ && !failure_ && Clock::now() >= attemptDeadline_)
        failure_ = "no answer within " +
            std::to_string(duration_cast<seconds>(timing_.connectTimeout).count()) + " s";
    if (failure_)
        endConnection(*failure_);
    return true;
}

std::string Publisher::describe(int rc)
{
    // errno is read first, before anything else can change it.
    const int error = errno;
    failureKind_ = connectionFailureKind(rc, error, config_.broker.tls, accepted_);
    if (rc == MOSQ_ERR_ERRNO)
        return error != 0 ? std::strerror(error) : "connection lost";
    if ((rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE) && !libraryError_.empty())
        return libraryError_;
    return mosquitto_strerror(rc);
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
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_max_inflight_messages_set(mosq_, LibraryInFlight);
    mosquitto_connect_callback_set(mosq_, &Publisher::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &Publisher::onDisconnect);
    mosquitto_publish_callback_set(mosq_, &Publisher::onPublish);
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
            rc = mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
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
    errno = 0;
    rc = mosquitto_connect_async(mosq_, config_.broker.host.c_str(), config_.broker.port,
                                 timing_.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS)
        endConnection(describe(rc));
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
        std::vector<MeasurementRun> runs =
            backlog_.unpublished(RunsInFlight + runsInFlight_.size() + ackedUnmarked_.size());
        backlogFault_.clear();
        for (MeasurementRun& run : runs) {
            if (runsInFlight_.size() >= RunsInFlight)
                break;
            if (runsInFlight_.count(run.id))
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
    if (rc != 0) {
        if (!p.failure_) {
            p.failure_ = mosquitto_connack_string(rc);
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
    p.log("Publish: connected to " + p.url_ + " as " + p.config_.clientId);
    p.publish(StateTopic, state ? stateMessage(*state) : onlineMessage(utcMs(system_clock::now())),
              1, true, nullptr);
    p.backlogDue_ = true;
}

void Publisher::onDisconnect(mosquitto*, void* self, int rc)
{
    auto& p = *static_cast<Publisher*>(self);
    if (!p.failure_)
        p.failure_ = rc == 0 ? std::string("disconnected") : p.describe(rc);
}

void Publisher::onPublish(mosquitto*, void* self, int mid)
{
    auto& p = *static_cast<Publisher*>(self);
    const auto it = p.inFlight_.find(mid);
    if (it == p.inFlight_.end()) {
        if (mid == p.goodbyeMid_)
            p.goodbyeAcked_ = true;
        return;
    }
    if (it->second.isRun) {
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

void Publisher::onLog(mosquitto*, void* self, int level, const char* text)
{
    // The library tells the reason of a TLS failure only here.
    if ((level & MOSQ_LOG_ERR) && text)
        static_cast<Publisher*>(self)->libraryError_ = text;
}

}  // namespace konsivo
