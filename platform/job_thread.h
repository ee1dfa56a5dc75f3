#pragma once
// A thread of its own that does jobs one at a time in the order they were handed over, for the
// work the tick must never wait on (writing to a disk that may be slow). The thread that hands
// over only queues and goes on. A job that throws is told to the fault function with what it
// threw, and the thread goes on with the next: the job is lost, the program is not.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace konsivo {

template <class Job> class JobThread {
public:
    using Fault = std::function<void(const std::string& what)>;

    // work runs on the thread, for one job at a time. At most maxWaiting jobs wait, the one being
    // done included. fault, on the thread, hears of a job that threw (none: it is passed over in
    // silence). The thread starts here: an owner declares its JobThread after everything work
    // uses, so that it is gone, and its jobs done, first.
    explicit JobThread(std::function<void(Job&)> work,
                       std::size_t maxWaiting = std::numeric_limits<std::size_t>::max(),
                       Fault fault = {})
        : work_(std::move(work)),
          fault_(std::move(fault)),
          maxWaiting_(maxWaiting),
          thread_([this] { run(); })
    {}
    // Does every job handed over, then stops.
    ~JobThread()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Never waits on the work; false, and the job not taken, when maxWaiting jobs wait already.
    bool handOver(Job job)
    {
        {
            std::lock_guard lock(mutex_);
            if (jobs_.size() + (busy_ ? 1 : 0) >= maxWaiting_)
                return false;
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
        return true;
    }

    // Returns when every job handed over so far is done.
    void waitIdle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            doJob(job);
            lock.lock();
            busy_ = false;
            if (jobs_.empty())
                idle_.notify_all();
        }
    }

    void doJob(Job& job)
    {
        std::string what;
        try {
            work_(job);
            return;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "an unknown exception";
        }
        if (!fault_)
            return;
        try {
            fault_(what);
        } catch (...) {
            // The fault could not be told either (no memory for the line): the thread goes on.
        }
    }

    std::function<void(Job&)> work_;
    Fault fault_;
    const std::size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: starts when everything above is made
};

}  // namespace konsivo
