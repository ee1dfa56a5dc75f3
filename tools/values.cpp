/*
 * Converts values between the text people type or read and the raw bytes a plant variable holds.
 * parseValue and formatValue are each other's counterpart and both choose by the type in
 * LibshVarInfo; numbers go through parseNumber and formatDouble, texts through the Windows-1252
 * conversions.
 */
#include "tools/values.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "tools/cp1252.h"

namespace konsivo::plant {

const char* typeName(std::uint8_t type)
{
    switch (type) {
    case LIBSH_TYPE_BYTE: return "byte";
    case LIBSH_TYPE_DOUBLE: return "double";
    case LIBSH_TYPE_TEXT: return "text";
    case LIBSH_TYPE_BLOCK: return "block";
    default: return "?";
    }
}

// Accepts only a finite number that fills the whole text. out may already be written when it
// returns false, as with "12.5s", so use it only after true.
bool parseNumber(std::string_view text, double& out)
{
    if (text.empty())
        return false;
    // from_chars does not take a leading plus, so it is removed here.
    if (text.front() == '+')
        text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end check refuses trailing characters; isfinite refuses "inf" and "nan", which
    // from_chars would accept.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

std::string formatDouble(double d)
{
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so 0.1 prints as "0.1" and no value is rounded.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, end) : "?";
}

bool parseValue(const LibshVarInfo& info, std::string_view text, std::vector<unsigned char>& out,
                std::string& error)
{
    // Cleared first, so out is empty after a failure.
    out.clear();
    switch (info.type) {
    case LIBSH_TYPE_BYTE: {
        unsigned v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // A minus sign already fails in from_chars because v is unsigned; 256 parses and is caught
        // by the range test.
        if (ec != std::errc() || end != text.data() + text.size() || v > 255) {
            error = "a byte takes a whole number from 0 to 255, not \"" + std::string(text) + "\"";
            return false;
        }
        out.push_back(static_cast<unsigned char>(v));
        return true;
    }
    case LIBSH_TYPE_DOUBLE: {
        double d = 0;
        if (!parseNumber(text, d)) {
            error =
                "a double takes a finite number such as 57.5, not \"" + std::string(text) + "\"";
            return false;
        }
        out.resize(8);
        // Copies the double in the machine's own byte order, which formatValue reads back the same
        // way.
        std::memcpy(out.data(), &d, 8);
        return true;
    }
    case LIBSH_TYPE_TEXT:
    case LIBSH_TYPE_BLOCK: {
        auto bytes = utf8ToCp1252(text);
        if (!bytes) {
            error = "the text is not UTF-8 or holds characters that Windows-1252 lacks";
            return false;
        }
        // A text keeps one byte for its terminator, a block may fill its capacity: with capacity
        // 21 a text holds 20 bytes and a block 21. The size is taken after conversion, so "é"
        // counts as one byte, not its two in UTF-8.
        std::size_t room = info.type == LIBSH_TYPE_TEXT ? info.capacity - 1u : info.capacity;
        if (bytes->size() > room || bytes->find('\0') != std::string::npos) {
            error = "the text takes " + std::to_string(bytes->size()) +
                " bytes, the variable holds " + std::to_string(room);
            return false;
        }
        // The terminator is not part of the result; out holds just the characters.
        out.assign(bytes->begin(), bytes->end());
        return true;
    }
    default: error = "the variable's type is unknown"; return false;
    }
}

// value must have 1 readable byte for a byte, 8 for a double and otherwise up to info.capacity.
std::string formatValue(const LibshVarInfo& info, const unsigned char* value)
{
    switch (info.type) {
    case LIBSH_TYPE_BYTE: return std::to_string(value[0]);
    case LIBSH_TYPE_DOUBLE: {
        double d = 0;
        // memcpy avoids reading a double through a pointer that may not be aligned for one.
        std::memcpy(&d, value, 8);
        return formatDouble(d);
    }
    default: {
        // The search is bounded because a full block has no zero byte. Types without a case of
        // their own are shown as text too.
        std::size_t n = ::strnlen(reinterpret_cast<const char*>(value), info.capacity);
        return cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(value), n));
    }
    }
}

}  // namespace konsivo::plant
