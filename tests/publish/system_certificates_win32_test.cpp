// Without CaFile the Windows edition trusts the system's own authorities (the ROOT store), as the
// Linux one trusts the system's CA folder: the test's CA is none of them, so the publisher is
// refused; a store that holds it lets a client in, one that holds another CA does not. (Wine's
// ROOT store is the Linux system's authorities, to which a test cannot add its own.)

#include "publish/system_certificates_win32.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <chrono>
#include <thread>
#include <vector>

#include "publish/publisher.h"
#include "tests/publish/broker.h"
#include "tests/publish/memory_backlog.h"

namespace konsivo {
namespace {

using namespace std::chrono_literals;

// A store of its own holding the certificate of a PEM file.
class Store {
public:
    explicit Store(const std::string& pemFile)
        : store_(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr))
    {
        const std::string pem = test::readFile(pemFile);
        DWORD size = 0;
        std::vector<BYTE> der;
        if (CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                                 nullptr)) {
            der.resize(size);
            CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size,
                                 nullptr, nullptr);
        }
        held_ = store_ && !der.empty() &&
            CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, der.data(), size,
                                             CERT_STORE_ADD_ALWAYS, nullptr);
    }
    ~Store()
    {
        if (store_)
            CertCloseStore(store_, 0);
    }
    HCERTSTORE get() const { return store_; }
    bool held() const { return held_; }

private:
    HCERTSTORE store_;
    bool held_ = false;
};

// Whether a client that trusts the authorities of store gets the broker's answer.
bool connectsTrusting(const test::TestBroker& broker, HCERTSTORE store)
{
    mosquitto_lib_init();
    int answer = 0;  // 1 accepted, 2 refused
    mosquitto* m = mosquitto_new("konsivo-store-test", true, &answer);
    mosquitto_username_pw_set(m, test::BrokerUser, test::BrokerPassword);
    mosquitto_connect_callback_set(
        m, [](mosquitto*, void* a, int rc) { *static_cast<int*>(a) = rc == 0 ? 1 : 2; });
    bool ok = useStoreCertificates(m, "127.0.0.1", store) == MOSQ_ERR_SUCCESS &&
        mosquitto_connect(m, "127.0.0.1", broker.tlsPort(), 5) == MOSQ_ERR_SUCCESS;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (ok && answer == 0 && std::chrono::steady_clock::now() < deadline)
        ok = mosquitto_loop(m, 50, 1) == MOSQ_ERR_SUCCESS;
    mosquitto_disconnect(m);
    mosquitto_destroy(m);
    return ok && answer == 1;
}

TEST(PublisherSystemCertificates, TheAuthoritiesOfTheStoreAreTrustedAndNoOthers)
{
    test::TestBroker broker;
    ASSERT_TRUE(broker.running());
    const test::BrokerCertificates& certs = test::brokerCertificates();
    const Store ours(certs.ca);
    const Store other(certs.otherCa);
    ASSERT_TRUE(ours.held() && other.held());
    EXPECT_TRUE(connectsTrusting(broker, ours.get()));
    EXPECT_FALSE(connectsTrusting(broker, other.get()));
    EXPECT_FALSE(connectsTrusting(broker, nullptr)) << "no store trusts nothing";

    // The publisher without CaFile: the system's ROOT store, which does not hold the test's CA.
    test::MemoryBacklog backlog;
    PublishConfig config;
    config.broker = *parseBrokerUrl(broker.tlsUrl());
    config.clientId = "konsivo-test";
    config.topic = "konsivo/test-pc";
    PublisherTiming quick;
    quick.retryFirst = 50ms;
    quick.retryLimit = 200ms;
    Publisher publisher(config, Credentials{test::BrokerUser, test::BrokerPassword}, backlog,
                        quick);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(publisher.connected());
    std::string log;
    for (const std::string& line : publisher.takeLogLines())
        log += line + "\n";
    EXPECT_NE(log.find("certificate verify failed"), std::string::npos) << log;
}

}  // namespace
}  // namespace konsivo
