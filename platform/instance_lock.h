#pragma once
// One program per program folder. The lock is taken before the program touches any file of its
// own and held until it ends, so that a second start from the same folder finds it taken and
// leaves before it says anything to the plant's status file. The system lets it go when the
// process ends in whatever way (a crash or a kill included), so a lock is never left behind.
//
// On Linux it is an exclusive flock on a file, made when missing and never deleted (a lock file
// deleted under a waiting start would let two programs hold two different files). On Windows it
// is a named mutex whose name follows from the same path, case folded as the file system does.

#include <cstdint>
#include <string>

namespace konsivo {

class InstanceLock {
public:
    enum class State {
        NotTaken,  // take() was not called, or it failed for a reason that error() gives
        Held,  // this lock holds it
        HeldByAnother,  // another process (or another InstanceLock of this one) holds it
    };

    InstanceLock() = default;
    // Lets the lock go.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock named by path, a full path in an existing directory, without waiting. Called
    // once.
    State take(const std::string& path);

    State state() const { return state_; }
    // Why take() gave NotTaken, as the system words it; empty otherwise.
    const std::string& error() const { return error_; }

private:
    State state_ = State::NotTaken;
    std::string error_;
    // The file's descriptor on Linux, the mutex's handle on Windows; -1 for none.
    std::intptr_t handle_ = -1;
};

}  // namespace konsivo
