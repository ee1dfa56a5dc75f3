#pragma once
// The bridge's mapping file: where in the PLC each of the ten plant variables lies and in which
// form, and how to reach the PLC. An INI file (README: "A plant on Modbus TCP"):
//
//   [plc]                   server = modbus-tcp://HOST[:PORT], unit, timeouts, poll interval
//   [GI_Mixer1_on]          table = coil | discrete_input, address
//   [W_Consistency_Degree]  table = holding | input, address, form = int16 | uint16 | float32,
//   [G_Mixer1_Consistency_Display]   scale, offset, word_order (float32)
//   [G_Mixer1_Order_Code] ...       table = holding | input, address, form = text, length
//                                   (registers), byte_order; the three mark texts holding only
//
// Addresses are the protocol's, from 0 (holding register "40001" is address 0).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/plant_variables.h"

namespace konsivo::bridge {

enum class Table { Coil, DiscreteInput, Holding, Input };
enum class Form { Bit, Int16, Uint16, Float32, Text };
enum class Order { HighFirst, LowFirst };

// A text takes at most this many registers (two bytes each): a value of the segment holds 64.
inline constexpr int MaxTextRegisters = LIBSH_MAX_VALUE / 2;

// One variable's place in the PLC and its form.
struct Place {
    Var var = Var::GI_Mixer1_on;
    Table table = Table::Holding;
    int address = 0;  // 0..65535
    int count = 1;  // bits or registers it takes
    Form form = Form::Uint16;
    double scale = 1;  // numbers: value = raw * scale + offset
    double offset = 0;
    Order wordOrder = Order::HighFirst;  // float32: which register holds the high half
    Order byteOrder = Order::HighFirst;  // text: which byte of a register comes first
    int line = 0;  // the section's line in the file
};

struct Plc {
    std::string host;  // a name, an IPv4 address or an IPv6 address (without its brackets)
    int port = 502;
    int unit = 1;  // 0..255
    int pollMs = 50;  // 10..60000
    int timeoutMs = 500;  // an answer's, 10..60000
    int connectTimeoutMs = 2000;  // 10..60000
    int reconnectMinMs = 500;  // first wait after a failed connect or a lost connection
    int reconnectMaxMs = 10000;  // the wait doubles up to this
};

struct Mapping {
    Plc plc;
    std::array<Place, VarCount> places{};  // in the order of Var
    const Place& place(Var v) const { return places[static_cast<std::size_t>(v)]; }
};

// Parses a mapping file's text; `file` names it in the message. On a fault returns false and
// sets error to one line "FILE:LINE: [SECTION] KEY: what is wrong" (the section's line and the
// missing key for a key left out, the last line for a variable left out).
bool parseMapping(std::string_view text, const std::string& file, Mapping& out, std::string& error);
// Reads the file and parses it; a file that cannot be read is a fault of line 0.
bool loadMapping(const std::string& path, Mapping& out, std::string& error);

// What a PLC's registers mean. Callers pass place.count registers.
// A number: the raw value (int16, uint16 or float32 in its word order) * scale + offset; nothing
// when it is not finite.
std::optional<double> decodeNumber(const Place& place, const std::uint16_t* registers);
// A text: its bytes in the byte order, up to the first zero byte or the run's end.
std::string decodeText(const Place& place, const std::uint16_t* registers);
// The registers for a text: its bytes in the byte order, zero-padded, cut so that the run keeps
// at least one zero byte as its terminator.
void encodeText(const Place& place, std::string_view bytes, std::uint16_t* registers);

// A number as a byte variable takes it: rounded to the nearest (ties to even), 0..255, else
// nothing.
std::optional<std::uint8_t> toByte(double value);

const char* tableName(Table table);

}  // namespace konsivo::bridge
