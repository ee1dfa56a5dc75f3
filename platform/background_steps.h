#pragma once
// Work that prepares something ahead, on a thread of its own, while the thread that will need it
// is busy or waits: a list of steps done one after the other. Nothing waits on them until it
// asks to; a program that ends before it asks skips what has not begun.
//
// The thread takes no asynchronous signal: the process's handlers and the stop signals held
// back elsewhere stay with the threads that expect them.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace konsivo {

class BackgroundSteps {
public:
    using Step = std::function<void()>;

    // The steps begin at once, in their order. An exception that leaves a step ends that step
    // only, and where no thread can be started none is done: the preparation is an aid, never a
    // reason to stop.
    explicit BackgroundSteps(std::vector<Step> steps);
    // Skips the steps not yet begun and waits for the one running, if any.
    ~BackgroundSteps();
    BackgroundSteps(const BackgroundSteps&) = delete;
    BackgroundSteps& operator=(const BackgroundSteps&) = delete;

    // The steps not yet begun are not begun; the one running goes on. Returns at once.
    void skipRest();
    // Returns when every step is done, or skipped (at once after the first call); no thread runs then.
    void finish();

private:
    void run();

    std::vector<Step> steps_;
    std::atomic<bool> skipRest_{false};
    std::thread thread_;
};

}  // namespace konsivo
