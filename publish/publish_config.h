#pragma once
// The main INI file's [Publish] section: where marks, runs and the state go over MQTT.
//
//   [Publish]
//   Broker=mqtts://broker.plant.example:8883   mqtt://host[:port] (1883) or mqtts://host[:port]
//                                              (8883); no section or no Broker: publishing is off
//   ClientId=konsivo-pc7-1a2b3c4d              default: the host name and a hash of the program
//                                              folder, so two program folders on one PC differ
//   Topic=konsivo/pc7                          the topics' prefix; default konsivo/<host name>
//   CaFile=/etc/konsivo/plant-ca.pem           TLS: the CA that signed the broker's certificate;
//                                              without it the system's CAs are used
//   CredentialsFile=/etc/konsivo/broker.cred   two lines, user name and password, readable by
//                                              its owner only (credentials.h)
//
// Relative file names count from the program folder. The password never stands in this file.

#include <cstdint>
#include <optional>
#include <string>

namespace konsivo {

// The section and its keys.
namespace publish_ini {
inline constexpr const char* Publish = "Publish";
inline constexpr const char* Broker = "Broker";
inline constexpr const char* ClientId = "ClientId";
inline constexpr const char* Topic = "Topic";
inline constexpr const char* CaFile = "CaFile";
inline constexpr const char* CredentialsFile = "CredentialsFile";
}  // namespace publish_ini

inline constexpr int MqttDefaultPort = 1883;
inline constexpr int MqttsDefaultPort = 8883;

struct BrokerAddress {
    bool tls = false;
    std::string host;  // an IPv6 address without its brackets
    int port = 0;
    friend bool operator==(const BrokerAddress&, const BrokerAddress&) = default;
};

// "mqtt://host[:port]" or "mqtts://host[:port]"; nothing for anything else (another scheme, a
// path, user information, a port outside 1..65535, an empty host).
std::optional<BrokerAddress> parseBrokerUrl(const std::string& url);
// The address as the log names it: the scheme, the host and the port.
std::string brokerUrl(const BrokerAddress& address);

struct PublishConfig {
    BrokerAddress broker;
    std::string clientId;
    std::string topic;  // prefix without a trailing "/"
    std::string caFile;  // full path, or empty
    std::string credentialsFile;  // full path, or empty
};

// What the section says: off (no Broker), a configuration, or a fault that keeps publishing off,
// with the log line's text.
struct PublishSettings {
    std::optional<PublishConfig> config;
    std::string fault;
};

// hostName and programFolder (absolute, ending in "/") give the defaults and resolve relative
// file names.
PublishSettings readPublishSettings(const std::string& iniPath, const std::string& hostName,
                                    const std::string& programFolder);

// "konsivo-" + host + "-" + eight hex digits of the folder's FNV-1a hash.
std::string defaultClientId(const std::string& hostName, const std::string& programFolder);

// The machine's host name, "localhost" when it has none.
std::string localHostName();

}  // namespace konsivo
