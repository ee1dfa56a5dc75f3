#pragma once
// A real Mosquitto broker for one test, on 127.0.0.1 only: a plain listener and a TLS listener on
// free ports, a password file with one user, a CA and a server certificate made for the test by
// openssl (and a second CA that signed nothing, for the wrong-CA case), persistence in the test's
// folder so that a subscriber's session outlives a killed broker. The broker can be killed,
// stopped (it then reads nothing) and started again on the same ports.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tests/publish/broker_host.h"

namespace konsivo::test {

inline constexpr const char* BrokerUser = "plant";
inline constexpr const char* BrokerPassword = "s3cret-Pa55";

// The CA, the server's key and certificate, and the stranger CA: made once for the test program,
// named as the program under test names them.
struct BrokerCertificates {
    std::string ca, serverCert, serverKey, otherCa;
};

inline const BrokerCertificates& brokerCertificates()
{
    static TempDir dir;
    static const BrokerCertificates files = [] {
        const std::string d = dir.path();
        const std::string h = hostPath(d);
        const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt",
                                             "ec_paramgen_curve:prime256v1", "-nodes"};
        const auto req = [&](std::vector<std::string> args) {
            std::vector<std::string> command = {"openssl", "req"};
            command.insert(command.end(), ec.begin(), ec.end());
            command.insert(command.end(), args.begin(), args.end());
            return runOnHost(command);
        };
        writeFile(d + "/san.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        const bool made = req({"-x509", "-days", "2", "-subj", "/CN=Konsivo test CA", "-keyout",
                               h + "/ca.key", "-out", h + "/ca.crt"}) &&
            req({"-subj", "/CN=127.0.0.1", "-keyout", h + "/server.key", "-out",
                 h + "/server.csr"}) &&
            runOnHost({"openssl", "x509", "-req", "-days", "2", "-in", h + "/server.csr", "-CA",
                       h + "/ca.crt", "-CAkey", h + "/ca.key", "-CAcreateserial", "-extfile",
                       h + "/san.ext", "-out", h + "/server.crt"}) &&
            req({"-x509", "-days", "2", "-subj", "/CN=Someone else", "-keyout", h + "/other.key",
                 "-out", h + "/other.crt"});
        EXPECT_TRUE(made) << "openssl could not make the test's certificates";
        return BrokerCertificates{d + "/ca.crt", d + "/server.crt", d + "/server.key",
                                  d + "/other.crt"};
    }();
    return files;
}

class TestBroker {
public:
    TestBroker()
    {
        const BrokerCertificates& certs = brokerCertificates();
        EXPECT_TRUE(runOnHost({"mosquitto_passwd", "-c", "-b", hostPath(dir_.file("passwd")),
                               BrokerUser, BrokerPassword}));
        for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
            port_ = freeLoopbackPort();
            tlsPort_ = freeLoopbackPort();
            if (port_ == tlsPort_)
                continue;
            writeConfig(certs);
            start();
        }
        EXPECT_TRUE(running_) << "mosquitto did not start:\n"
                              << readFile(dir_.file("mosquitto.log"))
                              << readFile(dir_.file("mosquitto.out"));
    }
    ~TestBroker() { kill(); }
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
    std::string tlsUrl() const { return "mqtts://127.0.0.1:" + std::to_string(tlsPort_); }
    bool running() const { return running_; }

    // Starts the broker on its ports; returns once both listen (running() stays false when it
    // did not).
    void start()
    {
        // Its own warnings (it does not like to run as root, as CI does) go to a file of its own.
        running_ = false;
        if (!process_.start({"mosquitto", "-c", hostPath(dir_.file("mosquitto.conf"))},
                            dir_.file("mosquitto.out")))
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!process_.running())
                return;  // it gave up (a port taken, a bad file): its log says why
            if (acceptsConnections(port_) && acceptsConnections(tlsPort_)) {
                running_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        process_.kill();
    }

    // The broker dies at once, as in a crash: its clients find their connections reset. A paused
    // broker dies without reading another byte.
    void kill()
    {
        process_.kill();
        running_ = false;
    }
    // The broker keeps its connections open and answers nothing until resume().
    void pause() { process_.pause(); }
    void resume() { process_.resume(); }

    // An access list for the broker's one user, in mosquitto's acl_file form ("" lets it do
    // everything); in force from the next start(), or with reload() once the broker had one.
    void setAcl(const std::string& acl)
    {
        acl_ = acl;
        writeConfig(brokerCertificates());
    }
    // The broker reads its access list again; its connections stay.
    void reload() { process_.hangUp(); }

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
        writeFile(
            dir_.file("mosquitto.conf"),
            "per_listener_settings false\n"
            "allow_anonymous false\n"
            "password_file " +
                hostPath(dir_.file("passwd")) +
                "\n"
                "persistence true\n"
                "persistence_location " +
                hostPath(dir_.path()) +
                "/\n"
                "autosave_interval 1\n"
                "log_dest file " +
                hostPath(dir_.file("mosquitto.log")) +
                "\n"
                "user " +
                hostUser() +
                "\n"
                "listener " +
                std::to_string(port_) +
                " 127.0.0.1\n"
                "listener " +
                std::to_string(tlsPort_) +
                " 127.0.0.1\n"
                "cafile " +
                hostPath(certs.ca) +
                "\n"
                "certfile " +
                hostPath(certs.serverCert) +
                "\n"
                "keyfile " +
                hostPath(certs.serverKey) + "\n" +
                (acl_.empty() ? std::string() : "acl_file " + hostPath(dir_.file("acl")) + "\n"));
        if (!acl_.empty())
            writeFile(dir_.file("acl"), acl_);
    }

    TempDir dir_;
    std::string acl_;
    int port_ = 0;
    int tlsPort_ = 0;
    HostProcess process_;
    bool running_ = false;
};

}  // namespace konsivo::test
