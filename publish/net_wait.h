#pragma once
// The publisher's waits, on each system: a signal that another thread raises to wake the
// publisher's thread, the wait over such signals and libmosquitto's socket, and the words of a
// socket error (an errno on POSIX; on Windows the WSAGetLastError code libmosquitto leaves in
// errno, told in the same words as on Linux where there is a counterpart).

#include <cstddef>
#include <cstdint>
#include <string>

namespace konsivo {

// Readable once raised, until cleared. Raising never blocks and never fails in a way that
// matters: a signal that is raised already stays raised. Throws std::system_error when the
// system gives none.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void raise();  // from any thread
    void clear();  // from the waiting thread, once woken
    std::intptr_t handle() const { return handle_; }

private:
    std::intptr_t handle_ = -1;
};

struct SocketWait {
    std::intptr_t handle = -1;  // a WakeSignal's or libmosquitto's socket
    bool read = true;
    bool write = false;
    // What the wait found.
    bool readable = false;  // a hang-up or an error too: the next read tells it
    bool writable = false;
};

// Waits until one of the handles is ready or timeoutMs has passed; false on a failure other than
// an interruption by a signal.
bool waitForSockets(SocketWait* waits, std::size_t count, int timeoutMs);

// For libmosquitto's socket, woken before the broker answered: the error of a connect that failed
// (the socket has no peer), else 0. libmosquitto goes on with a TLS connection whose TCP connect
// failed (refused, unreachable) as if it had been made; its read then tells nothing, and the
// hung-up socket would wake every wait at once until the attempt's deadline, to be told as no
// answer. The socket's own error says why, or else connectError, the code the connect left.
int failedConnectError(std::intptr_t handle, int connectError);

// A write to a connection the peer has closed raises SIGPIPE on POSIX, whose default ends the
// process. libmosquitto's own writes pass MSG_NOSIGNAL, OpenSSL's writes of a TLS connection do
// not; older releases of the library (Debian 12's 2.0.11) ignored the signal for the whole process
// in mosquitto_new, newer ones (Debian 13's 2.0.21) leave that to the program. Ignored here for the
// whole process, so that such a write fails with EPIPE, told as a lost connection. Nothing on
// Windows, which has no such signal.
void ignoreBrokenPipeSignal();

// The words of a socket error code, as strerror has them on Linux.
std::string socketErrorText(int error);
// A fault of the TCP connection itself (refused, unreachable, timed out, no such address), which
// comes before TLS has a say.
bool isConnectionLevelError(int error);
// The codes of a refused connection and of an unreachable host, as libmosquitto leaves them.
int connectionRefusedCode();
int hostUnreachableCode();

}  // namespace konsivo
