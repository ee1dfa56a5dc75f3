// What konsivo-bridge costs and how soon it brings a change: the bridge, started as a plant PC
// runs it, polls a Modbus TCP server of this program's own (libmodbus's server side, answering
// at once on loopback) every 50 ms, with the example mapping.
//
//   konsivo_bridge_bench BIN_DIR [SECONDS] [SAMPLES]
//
// Prints the bridge's CPU (all its threads' run time from /proc/PID/task/*/schedstat, as a share
// of one core) over SECONDS (default 30) with nothing changing, then over SECONDS with the
// consistency and the degree changing every 50 ms, then the time from a register change (at a
// random moment) to the new value in the segment, read back to back through libsh's reader
// calls, over SAMPLES changes (default 200): median, 90th percentile and maximum.

#include <dirent.h>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libsh/libsh.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::mutex registersLock;
modbus_mapping_t* registers = nullptr;
std::atomic<bool> stopping{false};

int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        std::perror("bridge_bench: no free port");
        std::exit(1);
    }
    ::close(s);
    return ntohs(a.sin_port);
}

// The PLC: one client at a time, every request answered from `registers` under the lock.
void serve(int port)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    const int listener = modbus_tcp_listen(ctx, 1);
    if (listener < 0) {
        std::fprintf(stderr, "bridge_bench: cannot listen: %s\n", modbus_strerror(errno));
        std::exit(1);
    }
    while (!stopping) {
        int client = listener;
        if (modbus_tcp_accept(ctx, &client) < 0)
            continue;
        std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!stopping) {
            const int n = modbus_receive(ctx, query);
            if (n < 0)
                break;
            if (n == 0)
                continue;
            std::lock_guard<std::mutex> hold(registersLock);
            modbus_reply(ctx, query, n, registers);
        }
        ::close(client);
    }
    modbus_free(ctx);
}

void setFloat(int address, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    std::lock_guard<std::mutex> hold(registersLock);
    registers->tab_registers[address] = static_cast<std::uint16_t>(bits >> 16);
    registers->tab_registers[address + 1] = static_cast<std::uint16_t>(bits & 0xFFFF);
}

void setRegister(int address, std::uint16_t value)
{
    std::lock_guard<std::mutex> hold(registersLock);
    registers->tab_registers[address] = value;
}

void setText(int address, const char* text)
{
    std::lock_guard<std::mutex> hold(registersLock);
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < 32; ++i) {
        const auto hi = static_cast<std::uint8_t>(2 * i < n ? text[2 * i] : 0);
        const auto lo = static_cast<std::uint8_t>(2 * i + 1 < n ? text[2 * i + 1] : 0);
        registers->tab_registers[address + i] = static_cast<std::uint16_t>(hi << 8 | lo);
    }
}

// The run time of every thread of pid so far, in nanoseconds.
double runNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    if (DIR* d = ::opendir(tasks.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
            double ns = 0;
            if (in >> ns)
                total += ns;
        }
        ::closedir(d);
    }
    return total;
}

// The bridge's share of one core over `seconds`, with `work` running meanwhile on a thread.
template <typename Work> double cpuShare(pid_t pid, double seconds, Work work)
{
    std::atomic<bool> done{false};
    std::thread t([&] { work(done); });
    const double before = runNs(pid);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = runNs(pid);
    const double wall = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    done = true;
    t.join();
    return 100.0 * (after - before) / wall;
}

double readDouble(int32_t ident)
{
    unsigned char value[LIBSH_MAX_VALUE] = {};
    if (MemShReadVar(ident, value) != LIBSH_OK)
        return NAN;
    double d = 0;
    std::memcpy(&d, value, 8);
    return d;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: konsivo_bridge_bench BIN_DIR [SECONDS] [SAMPLES]\n");
        return 2;
    }
    const std::string bin = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30;
    const int samples = argc > 3 ? std::atoi(argv[3]) : 200;
    ::signal(SIGPIPE, SIG_IGN);

    registers = modbus_mapping_new(100, 100, 1000, 1000);
    const int port = freePort();
    std::thread server(serve, port);
    setRegister(0, 0);
    setFloat(1, 45.0f);
    {
        std::lock_guard<std::mutex> hold(registersLock);
        registers->tab_bits[0] = 1;
    }
    setText(10, "A-4711");
    setText(42, "C25/30");
    setText(74, "running");
    setText(106, "2.5 m3");

    // The example mapping on this server's port.
    const std::string segment = "/konsivo-bridge-bench-" + std::to_string(::getpid());
    char dir[] = "/tmp/konsivo-bridge-bench.XXXXXX";
    if (!::mkdtemp(dir)) {
        std::perror("bridge_bench: mkdtemp");
        return 1;
    }
    const std::string mappingPath = std::string(dir) + "/bridge.ini";
    {
        std::ifstream example(std::string(KONSIVO_SOURCE_DIR) +
                              "/packaging/konsivo-bridge.example.ini");
        std::stringstream text;
        text << example.rdbuf();
        std::string s = text.str();
        const std::string from = "modbus-tcp://127.0.0.1:502";
        s.replace(s.find(from), from.size(), "modbus-tcp://127.0.0.1:" + std::to_string(port));
        std::ofstream(mappingPath) << s;
    }
    ::setenv("LIBSH_SEGMENT", segment.c_str(), 1);
    const std::string exe = bin + "/konsivo-bridge";
    std::vector<char*> args = {const_cast<char*>(exe.c_str()), const_cast<char*>("--config"),
                               const_cast<char*>(mappingPath.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, args.data(), environ) != 0) {
        std::perror("bridge_bench: cannot start konsivo-bridge");
        return 1;
    }

    // Up when the consistency reads back.
    const Clock::time_point deadline = Clock::now() + 10s;
    int32_t shown = 0;
    while (Clock::now() < deadline) {
        if (MemShOpen("bridge_bench") == 1) {
            shown = MemShGetIdentVarName("G_Mixer1_Consistency_Display");
            if (readDouble(shown) == 45.0)
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (readDouble(shown) != 45.0) {
        std::fprintf(stderr, "bridge_bench: the bridge does not serve the PLC's values\n");
        ::kill(pid, SIGTERM);
        return 1;
    }
    std::this_thread::sleep_for(1s);

    const double still = cpuShare(pid, seconds, [](std::atomic<bool>& done) {
        while (!done)
            std::this_thread::sleep_for(10ms);
    });
    const double moving = cpuShare(pid, seconds, [](std::atomic<bool>& done) {
        float v = 20;
        int tick = 0;
        while (!done) {
            v = v >= 90 ? 20 : v + 0.5f;
            setFloat(1, v);
            setRegister(0, static_cast<std::uint16_t>(++tick % 100 < 50 ? 2 : 0));
            std::this_thread::sleep_for(50ms);
        }
    });

    // Latency: a change at a random phase of the bridge's poll, read back to back.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> phase(0, 100'000);
    std::vector<double> ms;
    float value = 100;
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        value += 1;
        setFloat(1, value);
        const Clock::time_point changed = Clock::now();
        while (readDouble(shown) != double(value)) {
            if (Clock::now() - changed > 5s) {
                std::fprintf(stderr, "bridge_bench: a change did not arrive within 5 s\n");
                ::kill(pid, SIGTERM);
                return 1;
            }
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - changed).count());
    }
    std::sort(ms.begin(), ms.end());

    std::printf(
        "konsivo-bridge, poll 50 ms, the example mapping (4 requests a poll) on loopback\n");
    std::printf("CPU, nothing changing (%g s):           %.3f %% of one core\n", seconds, still);
    std::printf("CPU, value and degree every 50 ms (%g s): %.3f %% of one core\n", seconds, moving);
    std::printf(
        "register change to segment (%d changes): median %.1f ms, 90th %.1f ms, max %.1f ms\n",
        samples, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    MemShClose();
    stopping = true;
    // The server thread waits in accept or receive: its socket goes with the process.
    server.detach();
    ::unlink(mappingPath.c_str());
    ::rmdir(dir);
    return 0;
}
