#include "tests/publish/broker_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

extern char** environ;

namespace konsivo::test {

namespace {

// A program on the PATH, else where Debian puts the broker (/usr/sbin, which is not on an
// ordinary user's PATH); the name as it is when it is nowhere, so that the start fails as it
// would.
std::string program(const std::string& name)
{
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        for (std::size_t from = 0; from <= all.size();) {
            const std::size_t colon = std::min(all.find(':', from), all.size());
            dirs.push_back(all.substr(from, colon - from));
            from = colon + 1;
        }
    }
    dirs.insert(dirs.end(), {"/usr/local/sbin", "/usr/sbin", "/sbin"});
    for (const std::string& d : dirs) {
        const std::string candidate = (d.empty() ? std::string(".") : d) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return name;
}

pid_t spawn(const std::vector<std::string>& command, const std::string& outFile)
{
    std::vector<std::string> args = command;
    args[0] = program(args[0]);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : 0;
}

}  // namespace

struct HostProcess::State {
    pid_t pid = 0;
    bool ended = false;
};

std::string hostPath(const std::string& path) { return path; }

bool runOnHost(const std::vector<std::string>& command)
{
    const pid_t pid = spawn(command, "/dev/null");
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0;
}

std::string hostUser()
{
    const passwd* me = ::getpwuid(::geteuid());
    return me ? me->pw_name : "root";
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool acceptsConnections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

LoopbackListener::LoopbackListener()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::listen(fd, 4) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port_ = ntohs(a.sin_port);
    listener_ = fd;
}

LoopbackListener::~LoopbackListener() { close(listener_); }

LoopbackListener::Connection LoopbackListener::accept(int timeoutMs)
{
    if (!readable(listener_, timeoutMs))
        return None;
    const int c = ::accept4(static_cast<int>(listener_), nullptr, nullptr, SOCK_CLOEXEC);
    return c < 0 ? None : c;
}

bool LoopbackListener::readable(Connection c, int timeoutMs)
{
    pollfd p{static_cast<int>(c), POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

long LoopbackListener::receive(Connection c, void* data, std::size_t size)
{
    return static_cast<long>(::recv(static_cast<int>(c), data, size, 0));
}

void LoopbackListener::send(Connection c, const void* data, std::size_t size)
{
    (void)!::send(static_cast<int>(c), data, size, MSG_NOSIGNAL);
}

void LoopbackListener::close(Connection c)
{
    if (c >= 0)
        ::close(static_cast<int>(c));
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
    state_ = new State{spawn(command, outFile)};
    return state_->pid > 0;
}

bool HostProcess::running()
{
    if (!state_ || state_->pid <= 0 || state_->ended)
        return false;
    if (::waitpid(state_->pid, nullptr, WNOHANG) == state_->pid)
        state_->ended = true;
    return !state_->ended;
}

void HostProcess::kill()
{
    if (!state_ || state_->pid <= 0 || state_->ended)
        return;
    ::kill(state_->pid, SIGKILL);
    ::waitpid(state_->pid, nullptr, 0);
    state_->ended = true;
}

void HostProcess::pause()
{
    if (running())
        ::kill(state_->pid, SIGSTOP);
}

void HostProcess::resume()
{
    if (running())
        ::kill(state_->pid, SIGCONT);
}

void HostProcess::hangUp()
{
    if (running())
        ::kill(state_->pid, SIGHUP);
}

}  // namespace konsivo::test
