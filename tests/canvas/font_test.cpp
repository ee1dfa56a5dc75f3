#include "platform/font.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/canvas.h"

namespace konsivo {
namespace {

Font fontOf(const std::string& name, int size, bool bold = false)
{
    Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

TEST(Font, TheFormFontGivesThirteenPixelLines)
{
    const Font form = fontOf("MS Sans Serif", FormFontPointSize);
    EXPECT_EQ(fontLineHeight(form), FormFontLineHeight);
    EXPECT_EQ(fontFaceInfo(form).pixelSize, 11);
    // The caption is as wide as with the original face; fontconfig's own pick for the Windows
    // name (DejaVu Sans) makes it 69 pixels.
    Canvas canvas(10, 10);
    EXPECT_EQ(canvas.textExtent("Consistency").width, 60);
}

TEST(Font, WindowsNamesResolveToTheNamedStandInFace)
{
    struct Case {
        const char* name;
        bool bold;
        const char* file;
    };
    const Case cases[] = {
        {"MS Sans Serif", false, "LiberationSans-Regular.ttf"},
        {"MS Sans Serif", true, "LiberationSans-Bold.ttf"},
        {"smallfont", false, "LiberationSans-Regular.ttf"},
        {"SMALLFONT", true, "LiberationSans-Bold.ttf"},  // names match without regard to case
        {"Small Fonts", false, "LiberationSans-Regular.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FontFaceInfo info = fontFaceInfo(fontOf(c.name, 8, c.bold));
        EXPECT_NE(info.file.find(c.file), std::string::npos) << "expected " << c.file << " got " << info.file;
    }
}

TEST(Font, PointsBecomePixelsAtNinetySixPerInch)
{
    struct Case {
        const char* name;
        int points;
        int pixels;
    };
    const Case cases[] = {
        {"MS Sans Serif", 8, 11},
        {"MS Sans Serif", 7, 9},
        {"Small Fonts", 7, 8},  // a pixel smaller than the sans face, as the original was
        {"smallfont", 8, 11},  // no such face on Windows either: its default sans face
        {"smallfont", 7, 9},
        {"DejaVu Sans", 12, 16},
        {"MS Sans Serif", 0, 1},  // never a zero-sized face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.points));
        EXPECT_EQ(fontPixelSize(c.name, c.points), c.pixels);
        EXPECT_EQ(fontFaceInfo(fontOf(c.name, c.points)).pixelSize, c.pixels);
    }
}

TEST(Font, DegreeSignByteDrawsTheDegreeGlyph)
{
    RasterFont* face = rasterFont(fontOf("MS Sans Serif", 8));
    ASSERT_NE(face, nullptr);
    const MonoGlyph& degree = face->glyph(0xB0);
    const MonoGlyph& missing = face->glyph(0x81);  // no glyph in the face: the box of notdef
    ASSERT_GT(degree.width, 0);
    EXPECT_NE(degree.bits, missing.bits);
    // A small ring standing high above the baseline.
    EXPECT_LE(degree.height, 5);
    EXPECT_GE(degree.top - degree.height, 3);
}

}  // namespace
}  // namespace konsivo
