// The job thread: jobs in the order handed over, and one that throws is told and costs only itself.

#include "platform/job_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace konsivo {
namespace {

TEST(JobThread, AJobThatThrowsIsToldAndTheNextJobsAreDone)
{
    std::mutex mutex;
    std::vector<int> done;
    std::vector<std::string> faults;
    {
        JobThread<int> thread(
            [&](int& job) {
                if (job == 2)
                    throw std::runtime_error("disk on fire");
                if (job == 3)
                    throw 42;
                std::lock_guard lock(mutex);
                done.push_back(job);
            },
            8,
            [&](const std::string& what) {
                std::lock_guard lock(mutex);
                faults.push_back(what);
            });
        for (int job = 1; job <= 5; ++job)
            ASSERT_TRUE(thread.handOver(job));
        thread.waitIdle();
        std::lock_guard lock(mutex);
        EXPECT_EQ(done, (std::vector<int>{1, 4, 5}));
        EXPECT_EQ(faults, (std::vector<std::string>{"disk on fire", "an unknown exception"}));
    }

    // Without a fault function the thread goes on just the same.
    done.clear();
    JobThread<int> quiet([&](int& job) {
        if (job == 1)
            throw std::runtime_error("lost");
        done.push_back(job);
    });
    quiet.handOver(1);
    quiet.handOver(2);
    quiet.waitIdle();
    EXPECT_EQ(done, (std::vector<int>{2}));
}

}  // namespace
}  // namespace konsivo
