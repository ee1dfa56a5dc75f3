#pragma once
// A variable's value as the tool shows it and as an operator types it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libsh/libsh_plant.h"

namespace konsivo::plant {

const char* typeName(std::uint8_t type);

// The raw bytes for a typed value: a byte 0..255, a double (finite), a text or block in UTF-8
// that converts to Windows-1252 and fits (a text keeps one byte for its terminator). On failure
// returns false with a message in error.
bool parseValue(const LibshVarInfo& info, std::string_view text, std::vector<unsigned char>& out,
                std::string& error);

// A value read from the plant, for a terminal: numbers in decimal (doubles shortest exact), texts
// and blocks up to their first zero byte in UTF-8.
std::string formatValue(const LibshVarInfo& info, const unsigned char* value);

// A double in its shortest form that reads back exactly ("57.5", "-1", "0.1").
std::string formatDouble(double d);
// A number in the form scenario files and the command line use; false unless all of text is one.
bool parseNumber(std::string_view text, double& out);

}  // namespace konsivo::plant
