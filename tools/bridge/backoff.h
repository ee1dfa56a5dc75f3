#pragma once
// The waits between connection attempts: the first after a failure or a loss is the shortest,
// each further one twice the one before, up to the longest.

#include <algorithm>
#include <chrono>

namespace konsivo::bridge {

class Backoff {
public:
    Backoff(std::chrono::milliseconds shortest, std::chrono::milliseconds longest)
        : shortest_(shortest),
          longest_(std::max(shortest, longest)),
          next_(shortest)
    {}
    // The wait before the next attempt; the one after it is twice as long, up to the longest.
    std::chrono::milliseconds next()
    {
        const std::chrono::milliseconds wait = next_;
        next_ = std::min(next_ * 2, longest_);
        return wait;
    }
    // After a success or a loss: the next wait is the shortest again.
    void reset() { next_ = shortest_; }

private:
    std::chrono::milliseconds shortest_;
    std::chrono::milliseconds longest_;
    std::chrono::milliseconds next_;
};

}  // namespace konsivo::bridge
