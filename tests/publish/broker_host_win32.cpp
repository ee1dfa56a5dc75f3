#include "tests/publish/broker_host.h"

#include <windows.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace konsivo::test {

namespace {

using namespace std::chrono_literals;

// The helper script, from the source tree (a Linux path, which /bin/sh reads as it is).
const char* const Helper = KONSIVO_SOURCE_DIR "/tests/publish/broker_host.sh";

// The calls' answers: a folder of the test program's own.
const TempDir& answers()
{
    static const TempDir dir;
    return dir;
}

std::string quoted(const std::string& arg)
{
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The test program's sign of life for the watchdogs of its brokers: a file written twice a second
// by a thread of its own, which stops with the program however it ends. (Wine gives a program no
// Linux process id of its own to watch: /proc/self read through Wine is the wine server's.)
class Heartbeat {
public:
    Heartbeat()
        : path_(answers().file("alive")),
          thread_([this] {
              std::unique_lock lock(mutex_);
              while (!stopping_) {
                  std::ofstream(path_, std::ios::trunc) << "alive\n";
                  changed_.wait_for(lock, 500ms);
              }
          })
    {}
    ~Heartbeat()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    const std::string& path() const { return path_; }

private:
    const std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::thread thread_;
};

const std::string& heartbeat()
{
    static const Heartbeat beat;
    return beat.path();
}

// Runs the helper with the call's arguments and waits for its answer; nothing when none came.
std::optional<std::string> call(const std::string& what, const std::vector<std::string>& args,
                                std::chrono::seconds limit = 60s)
{
    static std::atomic<int> calls{0};
    const std::string result = answers().file("answer-" + std::to_string(++calls));
    std::string line = "/bin/sh " + quoted(Helper) + " " + what + " " + quoted(hostPath(result));
    for (const std::string& a : args)
        line += " " + quoted(a);
    std::wstring wide(line.begin(), line.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return std::nullopt;
    // A handle of no use: Wine does not follow a Linux program it started.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (GetFileAttributesA(result.c_str()) != INVALID_FILE_ATTRIBUTES) {
            const std::string answer = readAll(result);
            DeleteFileA(result.c_str());
            return answer;
        }
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

struct Winsock {
    Winsock()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

sockaddr_in loopback(int port)
{
    static const Winsock started;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(port));
    return a;
}

}  // namespace

struct HostProcess::State {
    TempDir dir;  // pid and exit
    bool ended = false;
};

std::string hostPath(const std::string& path)
{
    // Wine's own call for what its files are on Linux.
    using UnixName = char*(__cdecl*)(const wchar_t*);
    static const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return path;
    const std::wstring wide(path.begin(), path.end());
    char* name = unixName(wide.c_str());
    if (!name)
        return path;
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

bool runOnHost(const std::vector<std::string>& command)
{
    const std::optional<std::string> status = call("run", command);
    return status && *status == "0";
}

std::string hostUser()
{
    static const std::string user = call("user", {}).value_or("root");
    return user;
}

int freeLoopbackPort()
{
    sockaddr_in a = loopback(0);
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int size = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::closesocket(s);
    return port;
}

bool acceptsConnections(int port)
{
    const sockaddr_in a = loopback(port);
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::closesocket(s);
    return ok;
}

LoopbackListener::LoopbackListener()
{
    sockaddr_in a = loopback(0);
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int size = sizeof a;
    if (s != INVALID_SOCKET && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::listen(s, 4) == 0 && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port_ = ntohs(a.sin_port);
    listener_ = s == INVALID_SOCKET ? None : static_cast<Connection>(s);
}

LoopbackListener::~LoopbackListener() { close(listener_); }

LoopbackListener::Connection LoopbackListener::accept(int timeoutMs)
{
    if (!readable(listener_, timeoutMs))
        return None;
    const SOCKET c = ::accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
    return c == INVALID_SOCKET ? None : static_cast<Connection>(c);
}

bool LoopbackListener::readable(Connection c, int timeoutMs)
{
    WSAPOLLFD p{static_cast<SOCKET>(c), POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, timeoutMs) > 0;
}

long LoopbackListener::receive(Connection c, void* data, std::size_t size)
{
    return ::recv(static_cast<SOCKET>(c), static_cast<char*>(data), static_cast<int>(size), 0);
}

void LoopbackListener::send(Connection c, const void* data, std::size_t size)
{
    (void)::send(static_cast<SOCKET>(c), static_cast<const char*>(data), static_cast<int>(size), 0);
}

void LoopbackListener::close(Connection c)
{
    if (c != None)
        ::closesocket(static_cast<SOCKET>(c));
}

HostProcess::~HostProcess()
{
    kill();
    delete state_;
}

bool HostProcess::start(const std::vector<std::string>& command, const std::string& outFile)
{
    kill();
    delete state_;
    state_ = new State;
    std::vector<std::string> args = {hostPath(state_->dir.path()), hostPath(heartbeat()),
                                     hostPath(outFile)};
    args.insert(args.end(), command.begin(), command.end());
    const std::optional<std::string> status = call("start", args);
    if (!status || *status != "0") {
        state_->ended = true;
        return false;
    }
    return true;
}

bool HostProcess::running()
{
    if (!state_ || state_->ended)
        return false;
    if (GetFileAttributesA(state_->dir.file("exit").c_str()) != INVALID_FILE_ATTRIBUTES)
        state_->ended = true;
    return !state_->ended;
}

void HostProcess::kill()
{
    if (!running())
        return;
    call("signal", {hostPath(state_->dir.path()), "KILL"});
    state_->ended = true;
}

void HostProcess::pause()
{
    if (running())
        call("signal", {hostPath(state_->dir.path()), "STOP"});
}

void HostProcess::resume()
{
    if (running())
        call("signal", {hostPath(state_->dir.path()), "CONT"});
}

void HostProcess::hangUp()
{
    if (running())
        call("signal", {hostPath(state_->dir.path()), "HUP"});
}

}  // namespace konsivo::test
