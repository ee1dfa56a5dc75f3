// The mark texts as the plant and the caption get them: Windows-1252 bytes.

#include "measure/mark_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace konsivo {
namespace {

// Checks how a value and its seconds become a mark text, and how three such texts are joined into
// the form's caption. Expected texts are built byte by byte, because the degree sign has to be the
// single byte B0.
TEST(MarkText, Format)
{
    struct Case {
        std::int32_t value;
        std::int32_t seconds;
        std::string expected;
    };
    // Signs pass through on both numbers; INT32_MIN is included because negating it would
    // overflow.
    const Case cases[] = {
        {57, 30, std::string("57") + '\xB0' + "/30s"},
        {0, 0, std::string("0") + '\xB0' + "/0s"},
        {-2, 7, std::string("-2") + '\xB0' + "/7s"},
        {INT32_MIN, -1, std::string("-2147483648") + '\xB0' + "/-1s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMarkText(c.value, c.seconds), c.expected);
    // One byte for the degree sign, not its two-byte UTF-8 form.
    EXPECT_EQ(FormatMarkText(57, 30).size(), 7u);
    // Where char is signed, the byte would compare as -80, hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(FormatMarkText(57, 30)[2]), 0xB0);
}

TEST(MarkText, CaptionKeepsTheOrderT1T2T3WithFourBlanks)
{
    struct Case {
        std::string t1, t2, t3;
        std::string expected;
        const char* why;
    };
    const std::string a = FormatMarkText(57, 30);
    const std::string b = FormatMarkText(60, 45);
    const std::string c = FormatMarkText(61, 60);
    // Both separators stay when a text is empty, so no marks at all still give eight blanks.
    const Case cases[] = {
        {"", b, "", "    " + b + "    ", "only the end mark"},
        {a, "", "", a + "        ", "only time mark 1"},
        {a, b, c, a + "    " + b + "    " + c, "all three"},
        {"", "", "", "        ", "none"},
    };
    for (const Case& k : cases) {
        FormState form;
        form.TextT1 = k.t1;
        form.TextT2 = k.t2;
        form.TextT3 = k.t3;
        UpdateMarkCaption(form);
        EXPECT_EQ(form.Caption, k.expected) << k.why;
    }
}

}  // namespace
}  // namespace konsivo
