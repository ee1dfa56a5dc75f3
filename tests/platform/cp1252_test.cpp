#include "platform/cp1252.h"

#include <string>

#include <gtest/gtest.h>

namespace konsivo {
namespace {

TEST(Cp1252, BytesMapToUnicode)
{
    struct Case {
        unsigned char byte;
        char32_t code;
    };
    const Case cases[] = {
        {0x41, U'A'},
        {0xB0, U'\u00B0'},
        {0xE4, U'\u00E4'},
        {0x80, U'\u20AC'},
        {0x9F, U'\u0178'},
        {0x8A, U'\u0160'},
        {0xFF, U'\u00FF'},
        {0x00, 0x00},
        // The five bytes the code page leaves undefined keep their C1 control.
        {0x81, 0x81},
        {0x8D, 0x8D},
        {0x8F, 0x8F},
        {0x90, 0x90},
        {0x9D, 0x9D},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windows1252ToUnicode(c.byte), c.code) << "byte 0x" << std::hex << int(c.byte);
}

TEST(Cp1252, BytesBecomeUtf8)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"57\xB0/30s", "57\xC2\xB0/30s"},  // the degree sign of every mark text
        {"\x80", "\xE2\x82\xAC"},  // euro sign, where Latin-1 has a control code
        {"\x9F\xFF", "\xC5\xB8\xC3\xBF"},  // Y with diaeresis in both halves
        {"\x81", "\xC2\x81"},  // undefined in Windows-1252: kept as U+0081
        {"abc", "abc"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windows1252ToUtf8(c.in), c.out) << c.in;
}

TEST(Cp1252, EveryByteComesBackFromItsUtf8)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToWindows1252(windows1252ToUtf8(byte)), byte) << "byte " << b;
        EXPECT_EQ(unicodeToWindows1252(windows1252ToUnicode(static_cast<unsigned char>(b))),
                  static_cast<unsigned char>(b));
    }
}

TEST(Cp1252, Utf8ThatHasNoBytesIsRefused)
{
    const char* cases[] = {
        "\xE2\x9C\x93",  // a check mark: no such character in the code page
        "\xC2\x80",  // U+0080: the byte 0x80 is the euro sign
        "\xF0\x9F\x98\x80",  // four bytes: beyond the code page
        "\xE2\x82",  // cut off in mid-character
        "\xC2\x41",  // a lead byte without its continuation ("A")
        "\xC1\x81",  // overlong A
        "\xE0\x82\xAC",  // overlong form of a two-byte character
        "\x80",  // a lone continuation byte
        "ok \xE2\x9C\x93 ok",  // one bad character spoils the text
    };
    for (const char* text : cases)
        EXPECT_EQ(utf8ToWindows1252(text), std::nullopt) << text;
    EXPECT_EQ(unicodeToWindows1252(U'\u2713'), std::nullopt);
    EXPECT_EQ(utf8ToWindows1252("ORDER-4711 \xE2\x82\xAC 57\xC2\xB0"), "ORDER-4711 \x80 57\xB0");
}

}  // namespace
}  // namespace konsivo
