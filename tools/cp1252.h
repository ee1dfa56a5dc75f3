#pragma once
// The plant's texts are 8-bit Windows-1252 (the degree sign is the byte 0xB0); terminals and
// scenario files speak UTF-8. The conversion is the system's own (platform/cp1252.h) but for the
// five bytes the code page leaves undefined: a terminal would take their C1 controls as commands,
// so the tool neither prints nor writes them.

#include <optional>
#include <string>
#include <string_view>

namespace konsivo::plant {

// Every byte becomes its character; the five bytes Windows-1252 leaves undefined become U+FFFD.
std::string cp1252ToUtf8(std::string_view bytes);
// Nothing when the text is not valid UTF-8 or holds a character Windows-1252 lacks (the five C1
// controls of the undefined bytes included).
std::optional<std::string> utf8ToCp1252(std::string_view text);

}  // namespace konsivo::plant
