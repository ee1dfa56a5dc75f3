/*
 * Converts text between Windows-1252 and UTF-8, one code point at a time. The same table serves
 * both directions, indexed by byte one way and searched by code point the other. Going to UTF-8
 * accepts every byte; coming back is strict, and the first bad sequence or unmappable character
 * discards the whole result.
 */
#include "platform/cp1252.h"

namespace konsivo {

namespace {

// Code points of 0x80..0x9F, where Windows-1252 differs from ISO 8859-1; the rest is the same.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t windows1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return High[byte - 0x80];
    return byte;
}

std::optional<unsigned char> unicodeToWindows1252(char32_t c)
{
    // Code points 0x80 to 0x9F are left to the table search: U+0081 is found there and gives byte
    // 0x81, while U+0080 has no entry and gives nothing.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (unsigned k = 0; k < 32; ++k)
        if (High[k] == c)
            return static_cast<unsigned char>(0x80 + k);
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        // The euro sign, U+20AC, becomes E2 82 AC: its top 4 bits, then two groups of 6.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 4);
    for (char ch : bytes)
        appendUtf8(out, windows1252ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::string> utf8ToWindows1252(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = 0;
        std::size_t n = 0;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else {
            // A stray continuation byte (0x80 to 0xBF) in leading position ends here too.
            return std::nullopt;  // four-byte characters are all outside Windows-1252
        }
        // A sequence cut off by the end of the text is refused before the loop below could read
        // past it.
        if (i + n > text.size())
            return std::nullopt;
        for (std::size_t k = 1; k < n; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                return std::nullopt;
            // For C2 B0, c starts as 2 and becomes (2 << 6) | 0x30 = 0xB0, the degree sign.
            c = (c << 6) | (cont & 0x3F);
        }
        i += n;
        // C1 81, for example, decodes to 0x41, which a single byte already expresses.
        if ((n == 2 && c < 0x80) || (n == 3 && c < 0x800))
            return std::nullopt;  // overlong forms
        const std::optional<unsigned char> byte = unicodeToWindows1252(c);
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

}  // namespace konsivo
