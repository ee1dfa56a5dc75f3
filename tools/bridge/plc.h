#pragma once
// The PLC as the bridge speaks to it: one Modbus TCP connection through libmodbus, and what became
// of each request: done, refused by the PLC with a Modbus exception (the connection stays), or
// the connection lost (no answer in time, reset, a garbled answer: the caller reconnects).

#include <cstdint>
#include <string>

#include "tools/bridge/mapping.h"

typedef struct _modbus modbus_t;

namespace konsivo::bridge {

enum class Outcome { Done, Refused, Lost };

// The most registers one read request takes (the protocol's limit).
inline constexpr int MaxReadRegisters = 125;

class PlcLink {
public:
    explicit PlcLink(const Plc& config);
    ~PlcLink();
    PlcLink(const PlcLink&) = delete;
    PlcLink& operator=(const PlcLink&) = delete;

    // Connects within the connect timeout; false with the reason in why.
    bool connect(std::string& why);
    void close();
    bool connected() const { return connected_; }

    // place.count bits (one byte each, 0 or 1) or registers of the place's table.
    Outcome readBits(const Place& place, std::uint8_t* bits, std::string& why);
    Outcome readRegisters(const Place& place, std::uint16_t* registers, std::string& why);
    // Holding registers only.
    Outcome writeRegisters(const Place& place, const std::uint16_t* registers, std::string& why);

private:
    Outcome outcome(int rc, std::string& why);

    Plc config_;
    modbus_t* ctx_ = nullptr;
    bool connected_ = false;
};

}  // namespace konsivo::bridge
