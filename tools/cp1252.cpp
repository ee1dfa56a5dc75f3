/*
 * Converts between Windows-1252 and UTF-8 through the platform functions, with one shared test
 * that catches undefined bytes in both directions.
 */
#include "tools/cp1252.h"

#include <algorithm>

#include "platform/cp1252.h"

namespace konsivo::plant {

namespace {

bool undefinedByte(unsigned char b)
{
    // An undefined byte maps to the control of the same number, a defined one elsewhere: 0x81
    // stays 0x81, 0x80 becomes U+20AC.
    return b >= 0x80 && b < 0xA0 && windows1252ToUnicode(b) == b;
}

}  // namespace

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        appendUtf8(out, undefinedByte(b) ? char32_t(0xFFFD) : windows1252ToUnicode(b));
    }
    return out;
}

std::optional<std::string> utf8ToCp1252(std::string_view text)
{
    std::optional<std::string> bytes = utf8ToWindows1252(text);
    if (bytes && std::any_of(bytes->begin(), bytes->end(), [](char ch) {
            return undefinedByte(static_cast<unsigned char>(ch));
        }))
        return std::nullopt;
    return bytes;
}

}  // namespace konsivo::plant
