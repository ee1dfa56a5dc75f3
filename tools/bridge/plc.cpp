#include "tools/bridge/plc.h"

#include <modbus/modbus.h>

#include <cerrno>

namespace konsivo::bridge {

namespace {

void setTimeout(modbus_t* ctx, int ms)
{
    modbus_set_response_timeout(ctx, static_cast<std::uint32_t>(ms / 1000),
                                static_cast<std::uint32_t>(ms % 1000) * 1000);
}

// The PLC's own refusals: exception codes 1 to 11 in its answer.
bool isException(int error) { return error >= EMBXILFUN && error <= EMBXGTAR; }

}  // namespace

PlcLink::PlcLink(const Plc& config)
    : config_(config)
{}

PlcLink::~PlcLink() { close(); }

bool PlcLink::connect(std::string& why)
{
    close();
    const std::string port = std::to_string(config_.port);
    ctx_ = modbus_new_tcp_pi(config_.host.c_str(), port.c_str());
    if (!ctx_) {
        why = modbus_strerror(errno);
        return false;
    }
    modbus_set_slave(ctx_, config_.unit);
    // libmodbus waits for the connection as long as for an answer.
    setTimeout(ctx_, config_.connectTimeoutMs);
    if (modbus_connect(ctx_) != 0) {
        why = modbus_strerror(errno);
        modbus_free(ctx_);
        ctx_ = nullptr;
        return false;
    }
    setTimeout(ctx_, config_.timeoutMs);
    connected_ = true;
    return true;
}

void PlcLink::close()
{
    if (ctx_) {
        modbus_close(ctx_);
        modbus_free(ctx_);
        ctx_ = nullptr;
    }
    connected_ = false;
}

Outcome PlcLink::outcome(int rc, std::string& why)
{
    if (rc >= 0)
        return Outcome::Done;
    const int error = errno;
    why = modbus_strerror(error);
    if (isException(error))
        return Outcome::Refused;
    // A timeout, a reset or an answer that does not fit the request: a late answer could still
    // come on this connection and be taken for the next one's, so it is given up.
    close();
    return Outcome::Lost;
}

Outcome PlcLink::readBits(const Place& place, std::uint8_t* bits, std::string& why)
{
    const int rc = place.table == Table::Coil
        ? modbus_read_bits(ctx_, place.address, place.count, bits)
        : modbus_read_input_bits(ctx_, place.address, place.count, bits);
    return outcome(rc, why);
}

Outcome PlcLink::readRegisters(const Place& place, std::uint16_t* registers, std::string& why)
{
    const int rc = place.table == Table::Holding
        ? modbus_read_registers(ctx_, place.address, place.count, registers)
        : modbus_read_input_registers(ctx_, place.address, place.count, registers);
    return outcome(rc, why);
}

Outcome PlcLink::writeRegisters(const Place& place, const std::uint16_t* registers,
                                std::string& why)
{
    return outcome(modbus_write_registers(ctx_, place.address, place.count, registers), why);
}

}  // namespace konsivo::bridge
