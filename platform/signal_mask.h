#pragma once
// Threads that must never take an asynchronous signal are started while the creating thread has
// every signal blocked, so they begin with that mask. On Windows no signal goes to a thread of
// ours (the console's stop events come on a thread of the system's own), and this does nothing.

namespace konsivo {

class AllSignalsBlocked {
public:
    // Blocks every signal on the calling thread, until the destructor puts its mask back.
    AllSignalsBlocked();
    ~AllSignalsBlocked();
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    alignas(8) unsigned char previous_[128];
};

}  // namespace konsivo
