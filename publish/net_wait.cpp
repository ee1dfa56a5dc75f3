#include "publish/net_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace konsivo {

WakeSignal::WakeSignal()
{
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    handle_ = fd;
}

WakeSignal::~WakeSignal() { ::close(static_cast<int>(handle_)); }

void WakeSignal::raise()
{
    const std::uint64_t one = 1;
    // A full counter still wakes the thread; nothing else can go wrong with an eventfd.
    (void)!::write(static_cast<int>(handle_), &one, sizeof one);
}

void WakeSignal::clear()
{
    std::uint64_t value = 0;
    (void)!::read(static_cast<int>(handle_), &value, sizeof value);
}

bool waitForSockets(SocketWait* waits, std::size_t count, int timeoutMs)
{
    pollfd fds[4] = {};
    if (count > 4)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = static_cast<int>(waits[i].handle);
        fds[i].events =
            static_cast<short>((waits[i].read ? POLLIN : 0) | (waits[i].write ? POLLOUT : 0));
    }
    const int n = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
    if (n < 0)
        return errno == EINTR;
    for (std::size_t i = 0; i < count; ++i) {
        waits[i].readable = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        waits[i].writable = (fds[i].revents & POLLOUT) != 0;
    }
    return true;
}

int failedConnectError(std::intptr_t handle, int connectError)
{
    const int fd = static_cast<int>(handle);
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 || errno != ENOTCONN)
        return 0;
    int error = 0;
    size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0)
        return error;
    return connectError != 0 && connectError != EINPROGRESS ? connectError : ECONNREFUSED;
}

void ignoreBrokenPipeSignal() { ::signal(SIGPIPE, SIG_IGN); }

std::string socketErrorText(int error) { return std::strerror(error); }

bool isConnectionLevelError(int error)
{
    return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH ||
        error == ETIMEDOUT || error == EADDRNOTAVAIL;
}

int connectionRefusedCode() { return ECONNREFUSED; }

int hostUnreachableCode() { return EHOSTUNREACH; }

}  // namespace konsivo
