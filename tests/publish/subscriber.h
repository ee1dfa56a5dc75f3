#pragma once
// A subscriber of the test's own on "<prefix>/#", QoS 1, with a session the broker keeps
// (clean session off), so that what is published while it reconnects after a broker restart
// still reaches it. It keeps every message in the order it came.

#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/publish/broker.h"

namespace konsivo::test {

struct Received {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::steady_clock::time_point at;  // when it came
};

class Subscriber {
public:
    Subscriber(const TestBroker& broker, std::string prefix, std::string clientId = "checker")
        : prefix_(std::move(prefix))
    {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(clientId.c_str(), false, this);
        mosquitto_username_pw_set(mosq_, BrokerUser, BrokerPassword);
        mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr,
                                    (static_cast<Subscriber*>(self)->prefix_ + "/#").c_str(), 1);
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
            auto& s = *static_cast<Subscriber*>(self);
            std::lock_guard lock(s.mutex_);
            s.subscribed_ = true;
            s.changed_.notify_all();
        });
        mosquitto_message_callback_set(
            mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
                auto& s = *static_cast<Subscriber*>(self);
                std::lock_guard lock(s.mutex_);
                s.messages_.push_back({m->topic,
                                       std::string(static_cast<const char*>(m->payload),
                                                   static_cast<std::size_t>(m->payloadlen)),
                                       m->retain, std::chrono::steady_clock::now()});
                s.changed_.notify_all();
            });
        mosquitto_connect(mosq_, "127.0.0.1", broker.port(), 5);
        // A loop of the subscriber's own rather than the library's thread, which the Windows
        // edition's libmosquitto is built without: the client is this thread's alone until the
        // end, and a lost connection is tried again every second.
        loop_ = std::thread([this] {
            while (!stopping_) {
                if (mosquitto_loop(mosq_, 50, 1) == MOSQ_ERR_SUCCESS)
                    continue;
                for (int i = 0; i < 20 && !stopping_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!stopping_)
                    mosquitto_reconnect(mosq_);
            }
        });
    }
    ~Subscriber()
    {
        stopping_ = true;
        loop_.join();
        mosquitto_disconnect(mosq_);
        mosquitto_destroy(mosq_);
    }
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    bool waitSubscribed(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        // The flag is never lowered, so after a reconnect this returns true at once.
        return changed_.wait_for(lock, limit, [&] { return subscribed_; });
    }

    // Waits until done holds over the messages so far.
    bool waitFor(const std::function<bool(const std::vector<Received>&)>& done,
                 std::chrono::milliseconds limit)
    {
        // done runs with the mutex held and must not call messages() or on(), which lock it again.
        // False means the limit passed first.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(messages_); });
    }

    std::vector<Received> messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<Received> on(const std::string& subtopic)
    {
        std::vector<Received> out;
        // Filters a copy, so the lock is not held while comparing. The topic must match exactly;
        // wildcards have no meaning here.
        for (const Received& r : messages())
            if (r.topic == prefix_ + "/" + subtopic)
                out.push_back(r);
        return out;
    }

private:
    std::string prefix_;
    mosquitto* mosq_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread loop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool subscribed_ = false;
    std::vector<Received> messages_;
};

}  // namespace konsivo::test
