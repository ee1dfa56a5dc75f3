// [Publish] as the INI file gives it and the broker's address.

#include "publish/publish_config.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using konsivo::test::TempDir;
using konsivo::test::writeFile;

TEST(PublishSettings, BrokerUrls)
{
    struct Case {
        const char* url;
        std::optional<BrokerAddress> address;
    };
    const Case cases[] = {
        {"mqtt://broker.plant:1884", BrokerAddress{false, "broker.plant", 1884}},
        {"mqtts://broker.plant:8884", BrokerAddress{true, "broker.plant", 8884}},
        {"mqtt://broker.plant", BrokerAddress{false, "broker.plant", 1883}},
        {"mqtts://broker.plant/", BrokerAddress{true, "broker.plant", 8883}},
        {"mqtt://[::1]:1885", BrokerAddress{false, "::1", 1885}},
        {"mqtt://10.0.0.5:65535", BrokerAddress{false, "10.0.0.5", 65535}},
        {"tcp://broker.plant:1883", std::nullopt},
        {"broker.plant:1883", std::nullopt},
        {"mqtt://", std::nullopt},
        {"mqtt://:1883", std::nullopt},
        {"mqtt://broker.plant:", std::nullopt},
        {"mqtt://broker.plant:0", std::nullopt},
        {"mqtt://broker.plant:65536", std::nullopt},
        {"mqtt://broker.plant:18x3", std::nullopt},
        {"mqtt://user:pw@broker.plant:1883", std::nullopt},
        {"mqtt://broker.plant:1883/topic", std::nullopt},
        {"mqtt://::1:1883", std::nullopt},
        {"mqtt://[::1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(parseBrokerUrl(c.url), c.address);
    }
    EXPECT_EQ(brokerUrl({true, "::1", 8883}), "mqtts://[::1]:8883");
    EXPECT_EQ(brokerUrl({false, "broker.plant", 1883}), "mqtt://broker.plant:1883");
}

TEST(PublishSettings, SectionDefaultsAndFaults)
{
    TempDir dir;
    const std::string ini = dir.file("konsivo.ini");
    const std::string folder = dir.path() + "/";

    writeFile(ini, "[General]\r\n");
    PublishSettings off = readPublishSettings(ini, "pc7", folder);
    EXPECT_FALSE(off.config);
    EXPECT_EQ(off.fault, "");

    writeFile(ini,
              "[Publish]\r\nBroker=mqtt://broker.plant\r\nClientId=\r\nCaFile=ca.pem\r\n"
              "CredentialsFile=/etc/konsivo/broker.cred\r\n");
    PublishSettings on = readPublishSettings(ini, "pc7", folder);
    ASSERT_TRUE(on.config);
    EXPECT_EQ(on.config->broker, (BrokerAddress{false, "broker.plant", 1883}));
    EXPECT_EQ(on.config->clientId, defaultClientId("pc7", folder));
    EXPECT_EQ(on.config->topic, "konsivo/pc7");
    // A relative name counts from the program folder; each is the system's full path.
    EXPECT_EQ(on.config->caFile, fullPathName(folder + "ca.pem"));
    EXPECT_EQ(on.config->credentialsFile, fullPathName("/etc/konsivo/broker.cred", folder));

    // The same host, another program folder: another client, so the broker keeps both.
    EXPECT_EQ(defaultClientId("pc7", "/opt/konsivo/").rfind("konsivo-pc7-", 0), 0u);
    EXPECT_NE(defaultClientId("pc7", "/opt/konsivo/"), defaultClientId("pc7", "/opt/konsivo2/"));

    struct Fault {
        std::string lines;
        std::string text;
    };
    const std::string longTopic = "konsivo/" + std::string(2007, 'x');
    const Fault faults[] = {
        {"Broker=http://broker.plant\r\n",
         "Publish off: Broker http://broker.plant is not mqtt://host:port or mqtts://host:port"},
        {"Broker=mqtt://b\r\nTopic=konsivo/#\r\n",
         "Publish off: Topic konsivo/# is no topic prefix"},
        {"Broker=mqtt://b\r\nTopic=konsivo/+/x\r\n", "Publish off: Topic konsivo/+/x"},
        {"Broker=mqtt://b\r\nTopic=konsivo/\r\n", "Publish off: Topic konsivo/ "},
        {"Broker=mqtt://b\r\nTopic=konsivo//h4\r\n",
         "Publish off: Topic konsivo//h4 is no topic prefix"},
        // Read whole it would be 2,015 characters; cut to the 1,023 read, it would name another
        // topic than the one configured.
        {"Broker=mqtt://b\r\nTopic=" + longTopic + "\r\n",
         "Publish off: Topic " + longTopic.substr(0, 40) +
             "... is 2015 characters long; at most 1023 are read"},
        // Latin-1, not UTF-8: every publish would be refused, for ever.
        {"Broker=mqtt://b\r\nTopic=konsivo/k\xFChlhaus\r\n",
         "Publish off: Topic konsivo/k\xFChlhaus is not UTF-8"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.lines);
        writeFile(ini, std::string("[Publish]\r\n") + f.lines);
        PublishSettings s = readPublishSettings(ini, "pc7", folder);
        EXPECT_FALSE(s.config);
        EXPECT_EQ(s.fault.rfind(f.text, 0), 0u) << s.fault;
    }
}

}  // namespace
}  // namespace konsivo
