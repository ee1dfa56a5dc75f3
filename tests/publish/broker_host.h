#pragma once
// Where the test's broker runs: a Linux system. A test program on Linux starts it itself; one of
// the Windows edition, under Wine, has the Linux system beneath it do so through
// broker_host.sh, as Wine starts a Linux program but gives no handle to wait for it or to signal
// it. Either way the broker, openssl and mosquitto_passwd are the Linux system's, found on its
// PATH or in /usr/sbin.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace konsivo::test {

// The file's path as the Linux programs name it (on Linux, the path itself).
std::string hostPath(const std::string& path);
// Runs a program of the Linux system to its end; true when it ended with status 0.
bool runOnHost(const std::vector<std::string>& command);
// The name of the account the Linux programs run as (the broker's "user").
std::string hostUser();

// A loopback port nobody listens on now, and whether one accepts connections.
int freeLoopbackPort();
bool acceptsConnections(int port);

// A TCP listener on the loopback address, on a free port, for a server the test plays itself.
class LoopbackListener {
public:
    using Connection = std::intptr_t;
    static constexpr Connection None = -1;

    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // A connection that came within timeoutMs, or None.
    Connection accept(int timeoutMs);

    // Whether the connection has something to read (or has ended) within timeoutMs.
    static bool readable(Connection c, int timeoutMs);
    // What recv returns: the bytes read, 0 at the end, below 0 on an error.
    static long receive(Connection c, void* data, std::size_t size);
    static void send(Connection c, const void* data, std::size_t size);
    static void close(Connection c);

private:
    Connection listener_ = None;
    int port_ = 0;
};

// A long-running program of the Linux system: its output appended to outFile. It never
// outlives the test program.
class HostProcess {
public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // false when it could not be started.
    bool start(const std::vector<std::string>& command, const std::string& outFile);
    // Whether it has not ended yet (a stopped process has not).
    bool running();
    // It ends at once (SIGKILL), as in a crash; returns once it has.
    void kill();
    // SIGSTOP, SIGCONT, SIGHUP.
    void pause();
    void resume();
    void hangUp();

private:
    struct State;
    State* state_ = nullptr;
};

}  // namespace konsivo::test
