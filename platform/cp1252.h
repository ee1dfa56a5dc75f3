#pragma once
// The system's texts are 8-bit Windows-1252 (the degree sign is the byte 0xB0): the plant writes
// them so and the form keeps them so. Files, terminals and fonts want Unicode.

#include <optional>
#include <string>
#include <string_view>

namespace konsivo {

// The character of a byte. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control of the same value, as Windows' own conversion does.
char32_t windows1252ToUnicode(unsigned char byte);
// The byte of a character; nothing when Windows-1252 lacks it.
std::optional<unsigned char> unicodeToWindows1252(char32_t c);

// Every byte becomes its character, in UTF-8.
std::string windows1252ToUtf8(std::string_view bytes);
// Nothing when the text is not valid UTF-8 (overlong forms included) or holds a character
// Windows-1252 lacks.
std::optional<std::string> utf8ToWindows1252(std::string_view text);

// Appends c in UTF-8; c must be below U+10000, as every Windows-1252 character is.
void appendUtf8(std::string& out, char32_t c);

}  // namespace konsivo
