#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace konsivo {

InstanceLock::~InstanceLock()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

InstanceLock::State InstanceLock::take(const std::string& path)
{
    // Read access is enough for flock, so a lock file made by another account of the plant PC
    // (0644 under the usual umask) still serves. O_NONBLOCK: whatever else has the name (a FIFO),
    // the start never waits on the open.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return state_ = State::NotTaken;
    }
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        handle_ = fd;
        return state_ = State::Held;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return state_ = State::HeldByAnother;
    error_ = std::strerror(error);
    return state_ = State::NotTaken;
}

}  // namespace konsivo
