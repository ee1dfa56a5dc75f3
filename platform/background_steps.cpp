#include "platform/background_steps.h"

#include <system_error>
#include <utility>

#include "platform/signal_mask.h"

namespace konsivo {

BackgroundSteps::BackgroundSteps(std::vector<Step> steps)
    : steps_(std::move(steps))
{
    if (steps_.empty())
        return;
    // A new thread starts with its creator's mask: every signal is blocked around the start so
    // that the thread never has one delivered, and the creator's own mask is put back.
    AllSignalsBlocked blocked;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: what it would have prepared is done where it is needed.
    }
}

BackgroundSteps::~BackgroundSteps()
{
    skipRest();
    finish();
}

void BackgroundSteps::skipRest() { skipRest_.store(true, std::memory_order_relaxed); }

void BackgroundSteps::finish()
{
    if (thread_.joinable())
        thread_.join();
}

void BackgroundSteps::run()
{
    for (const Step& step : steps_) {
        if (skipRest_.load(std::memory_order_relaxed))
            return;
        try {
            step();
        } catch (...) {
            // the rest goes on
        }
    }
}

}  // namespace konsivo
