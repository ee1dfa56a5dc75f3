#pragma once
// A real Mosquitto broker for one test, on 127.0.0.1 only: a plain listener and a TLS listener on
// free ports, a password file with one user, a CA and a server certificate made for the test by
// openssl (and a second CA that signed nothing, for the wrong-CA case), persistence in the test's
// folder so that a subscriber's session outlives a killed broker. The broker can be killed,
// stopped (it then reads nothing) and started again on the same ports.

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

extern char** environ;

namespace konsivo::test {

inline constexpr const char* BrokerUser = "plant";
inline constexpr const char* BrokerPassword = "s3cret-Pa55";

// The CA, the server's key and certificate, and the stranger CA: made once for the test program.
struct BrokerCertificates {
    std::string ca, serverCert, serverKey, otherCa;
};

inline bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline const BrokerCertificates& brokerCertificates()
{
    static TempDir dir;
    static const BrokerCertificates files = [] {
        const std::string d = dir.path();
        const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        writeFile(d + "/san.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        const bool made =
            run("openssl req -x509 " + ec + " -days 2 -subj '/CN=Konsivo test CA' -keyout " + d +
                "/ca.key -out " + d + "/ca.crt") &&
            run("openssl req " + ec + " -subj '/CN=127.0.0.1' -keyout " + d + "/server.key -out " +
                d + "/server.csr") &&
            run("openssl x509 -req -days 2 -in " + d + "/server.csr -CA " + d + "/ca.crt -CAkey " +
                d + "/ca.key -CAcreateserial -extfile " + d + "/san.ext -out " + d +
                "/server.crt") &&
            run("openssl req -x509 " + ec + " -days 2 -subj '/CN=Someone else' -keyout " + d +
                "/other.key -out " + d + "/other.crt");
        EXPECT_TRUE(made) << "openssl could not make the test's certificates";
        return BrokerCertificates{d + "/ca.crt", d + "/server.crt", d + "/server.key",
                                  d + "/other.crt"};
    }();
    return files;
}

// The broker's program: on the PATH, else where Debian puts it (/usr/sbin, which is not on an
// ordinary user's PATH); "mosquitto" when it is nowhere, so that the start fails as it would.
inline std::string mosquittoProgram()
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
        const std::string candidate = (d.empty() ? std::string(".") : d) + "/mosquitto";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "mosquitto";
}

// A port nobody listens on now; the broker's start tries again with others if it is taken by then.
inline int freeLoopbackPort()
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

inline bool acceptsConnections(int port)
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

class TestBroker {
public:
    TestBroker()
    {
        const BrokerCertificates& certs = brokerCertificates();
        EXPECT_TRUE(run("mosquitto_passwd -c -b " + dir_.file("passwd") + " " + BrokerUser + " " +
                        BrokerPassword));
        for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
            port_ = freeLoopbackPort();
            tlsPort_ = freeLoopbackPort();
            if (port_ == tlsPort_)
                continue;
            writeConfig(certs);
            start();
        }
        EXPECT_GT(pid_, 0) << "mosquitto did not start:\n" << readFile(dir_.file("mosquitto.log"));
    }
    ~TestBroker() { kill(); }
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
    std::string tlsUrl() const { return "mqtts://127.0.0.1:" + std::to_string(tlsPort_); }
    bool running() const { return pid_ > 0; }

    // Starts the broker on its ports; returns once both listen (pid_ stays 0 when it did not).
    void start()
    {
        const std::string conf = dir_.file("mosquitto.conf");
        std::vector<std::string> args = {mosquittoProgram(), "-c", conf};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Its own warnings (it does not like to run as root, as CI does) go to a file of its own.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string out = dir_.file("mosquitto.out");
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        const int spawned = ::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return;  // it gave up (a port taken, a bad file): its log says why
            if (acceptsConnections(port_) && acceptsConnections(tlsPort_)) {
                pid_ = pid;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    // The broker dies at once, as in a crash: its clients find their connections reset. A paused
    // broker dies without reading another byte.
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    // The broker keeps its connections open and answers nothing until resume().
    void pause() { ::kill(pid_, SIGSTOP); }
    void resume() { ::kill(pid_, SIGCONT); }

    // An access list for the broker's one user, in mosquitto's acl_file form ("" lets it do
    // everything); in force from the next start(), or with reload() once the broker had one.
    void setAcl(const std::string& acl)
    {
        acl_ = acl;
        writeConfig(brokerCertificates());
    }
    // The broker reads its access list again; its connections stay.
    void reload() { ::kill(pid_, SIGHUP); }

    // Waits until the broker's persistence file was written after since (sessions made before
    // it then outlive kill()).
    bool savedAfter(std::filesystem::file_time_type since, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const std::string db = dir_.file("mosquitto.db");
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code e;
            if (std::filesystem::exists(db, e) && std::filesystem::last_write_time(db, e) > since)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string log() const { return readFile(dir_.file("mosquitto.log")); }

private:
    void writeConfig(const BrokerCertificates& certs)
    {
        const passwd* me = ::getpwuid(::geteuid());
        writeFile(dir_.file("mosquitto.conf"),
                  "per_listener_settings false\n"
                  "allow_anonymous false\n"
                  "password_file " +
                      dir_.file("passwd") +
                      "\n"
                      "persistence true\n"
                      "persistence_location " +
                      dir_.path() +
                      "/\n"
                      "autosave_interval 1\n"
                      "log_dest file " +
                      dir_.file("mosquitto.log") +
                      "\n"
                      "user " +
                      (me ? me->pw_name : "root") +
                      "\n"
                      "listener " +
                      std::to_string(port_) +
                      " 127.0.0.1\n"
                      "listener " +
                      std::to_string(tlsPort_) +
                      " 127.0.0.1\n"
                      "cafile " +
                      certs.ca +
                      "\n"
                      "certfile " +
                      certs.serverCert +
                      "\n"
                      "keyfile " +
                      certs.serverKey + "\n" +
                      (acl_.empty() ? std::string() : "acl_file " + dir_.file("acl") + "\n"));
        if (!acl_.empty())
            writeFile(dir_.file("acl"), acl_);
    }

    TempDir dir_;
    std::string acl_;
    int port_ = 0;
    int tlsPort_ = 0;
    pid_t pid_ = 0;
};

}  // namespace konsivo::test
