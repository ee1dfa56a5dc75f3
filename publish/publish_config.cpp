#include "publish/publish_config.h"

#include <mosquitto.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>

#include "platform/ini.h"
#include "platform/paths.h"

namespace konsivo {

namespace {

constexpr std::string_view MqttScheme = "mqtt://";
constexpr std::string_view MqttsScheme = "mqtts://";

// A topic prefix names one level or more: no wildcard (it would be refused by the broker at every
// publish), no empty level, no control character.
bool validTopic(const std::string& topic)
{
    if (topic.empty() || topic.front() == '/' || topic.back() == '/' ||
        topic.find("//") != std::string::npos)
        return false;
    for (unsigned char c : topic) {
        if (c == '+' || c == '#' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// Why a topic prefix cannot be used, or nothing. A topic is UTF-8 on the wire: the library refuses
// every publish of another one, which would be tried again for ever.
std::optional<std::string> topicFault(const std::string& iniPath, const std::string& topic)
{
    std::string stored;
    if (iniReadStored(iniPath, publish_ini::Publish, publish_ini::Topic, stored)) {
        const std::size_t end = stored.find_last_not_of(" \t");
        const std::size_t length = end == std::string::npos ? 0 : end + 1;
        if (length > IniMaxValueLength)
            return "Publish off: Topic " + topic.substr(0, 40) + "... is " +
                std::to_string(length) + " characters long; at most " +
                std::to_string(IniMaxValueLength) + " are read";
    }
    if (!validTopic(topic))
        return "Publish off: Topic " + topic + " is no topic prefix (no +, # or empty level)";
    if (mosquitto_validate_utf8(topic.data(), static_cast<int>(topic.size())) != MOSQ_ERR_SUCCESS)
        return "Publish off: Topic " + topic + " is not UTF-8";
    return std::nullopt;
}

// With folder "/opt/k", "ca.pem" becomes "/opt/k/ca.pem", while an absolute name ignores the
// folder. Empty stays empty and so still means not set.
std::string resolve(const std::string& name, const std::string& folder)
{
    return name.empty() ? std::string() : fullPathName(name, folder);
}

}  // namespace

std::optional<BrokerAddress> parseBrokerUrl(const std::string& url)
{
    BrokerAddress address;
    std::string_view rest(url);
    if (rest.starts_with(MqttsScheme)) {
        address.tls = true;
        rest.remove_prefix(MqttsScheme.size());
    } else if (rest.starts_with(MqttScheme)) {
        rest.remove_prefix(MqttScheme.size());
    } else {
        return std::nullopt;
    }
    // A single trailing "/" is what people type after a host; any other path means something
    // this client does not do.
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    if (rest.find_first_of("/?#@ \t") != std::string_view::npos)
        return std::nullopt;

    std::string_view port;
    bool hasPort = false;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        address.host = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            hasPort = true;
            port = rest.substr(1);
        }
    } else {
        const std::size_t colon = rest.find(':');
        address.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            hasPort = true;
            port = rest.substr(colon + 1);
        }
        if (address.host.find(':') != std::string::npos)
            return std::nullopt;
    }
    if (address.host.empty())
        return std::nullopt;
    address.port = address.tls ? MqttsDefaultPort : MqttDefaultPort;
    if (hasPort) {
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 ||
            value > 65535)
            return std::nullopt;
        address.port = value;
    }
    return address;
}

std::string brokerUrl(const BrokerAddress& address)
{
    const bool bracketed = address.host.find(':') != std::string::npos;
    return std::string(address.tls ? MqttsScheme : MqttScheme) + (bracketed ? "[" : "") +
        address.host + (bracketed ? "]" : "") + ":" + std::to_string(address.port);
}

std::string defaultClientId(const std::string& hostName, const std::string& programFolder)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : programFolder) {
        hash ^= c;
        hash *= 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return "konsivo-" + hostName + "-" + hex;
}

PublishSettings readPublishSettings(const std::string& iniPath, const std::string& hostName,
                                    const std::string& programFolder)
{
    PublishSettings settings;
    const std::string url = iniReadString(iniPath, publish_ini::Publish, publish_ini::Broker, "");
    if (url.empty())
        return settings;
    const std::optional<BrokerAddress> broker = parseBrokerUrl(url);
    if (!broker) {
        settings.fault =
            "Publish off: Broker " + url + " is not mqtt://host:port or mqtts://host:port";
        return settings;
    }
    PublishConfig config;
    config.broker = *broker;
    // An empty value counts as none: a client without an id would get a new session from the
    // broker at every connection, and an empty prefix names no topic.
    config.clientId = iniReadString(iniPath, publish_ini::Publish, publish_ini::ClientId, "");
    if (config.clientId.empty())
        config.clientId = defaultClientId(hostName, programFolder);
    config.topic = iniReadString(iniPath, publish_ini::Publish, publish_ini::Topic, "");
    if (config.topic.empty())
        config.topic = "konsivo/" + hostName;
    if (std::optional<std::string> fault = topicFault(iniPath, config.topic)) {
        settings.fault = std::move(*fault);
        return settings;
    }
    config.caFile = resolve(iniReadString(iniPath, publish_ini::Publish, publish_ini::CaFile, ""),
                            programFolder);
    config.credentialsFile =
        resolve(iniReadString(iniPath, publish_ini::Publish, publish_ini::CredentialsFile, ""),
                programFolder);
    settings.config = std::move(config);
    return settings;
}

}  // namespace konsivo
