#include "platform/background_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace konsivo {
namespace {

using Steps = std::vector<BackgroundSteps::Step>;

// What the steps did, in their order, from their own thread.
struct Done {
    void add(const std::string& what)
    {
        std::lock_guard lock(mutex);
        order.push_back(what);
    }
    std::mutex mutex;
    std::vector<std::string> order;
};

TEST(BackgroundSteps, FinishReturnsWithEveryStepDoneInItsOrderAThrowingOneIncluded)
{
    Done done;
    BackgroundSteps steps(Steps{
        [&] { done.add("plugin"); },
        [&] {
            done.add("fonts");
            throw std::runtime_error("no fonts");
        },
        [&] { done.add("face"); },
    });
    steps.finish();
    EXPECT_EQ(done.order, (std::vector<std::string>{"plugin", "fonts", "face"}));
    steps.finish();  // a second call has no thread left to wait for
}

TEST(BackgroundSteps, SkippedStepsAreNotBegunAndTheRunningOneEnds)
{
    Done done;
    std::promise<void> begun;
    std::promise<void> go;
    std::shared_future<void> goSeen = go.get_future().share();
    BackgroundSteps steps(Steps{
        [&] {
            begun.set_value();
            goSeen.wait();
            done.add("running");
        },
        [&] { done.add("not begun"); },
    });
    ASSERT_EQ(begun.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    steps.skipRest();
    go.set_value();
    steps.finish();
    EXPECT_EQ(done.order, (std::vector<std::string>{"running"}));
}

}  // namespace
}  // namespace konsivo
