#include "raster/font.h"
#include "raster/stand_in_faces.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/stem_widths.h"
#include "raster/canvas.h"

namespace konsivo {
namespace {

using test::grid::stemWidths;

Font fontOf(const std::string& name, int size, bool bold = false)
{
    Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

std::vector<int> stemsOf(const MonoGlyph& g)
{
    return stemWidths(g.width, g.height, [&](int x, int y) {
        return g.bits[std::size_t(y) * std::size_t(g.width) + std::size_t(x)] != 0;
    });
}

int inkOf(const MonoGlyph& g)
{
    return int(std::count(g.bits.begin(), g.bits.end(), std::uint8_t{1}));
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
        int emboldenPixels;
    };
    const Case cases[] = {
        {"MS Sans Serif", false, "LiberationSans-Regular.ttf", 0},
        // The stand-in's bold is its regular face struck twice, a pixel apart.
        {"MS Sans Serif", true, "LiberationSans-Regular.ttf", 1},
        {"smallfont", false, "LiberationSans-Regular.ttf", 0},
        {"SMALLFONT", true, "LiberationSans-Regular.ttf", 1},  // names match without regard to case
        {"Small Fonts", false, "LiberationSans-Regular.ttf", 0},
        // A face named as it is installed keeps its own bold.
        {"Liberation Sans", true, "LiberationSans-Bold.ttf", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.bold ? " bold" : ""));
        const FontFaceInfo info = fontFaceInfo(fontOf(c.name, 8, c.bold));
        EXPECT_NE(info.file.find(c.file), std::string::npos)
            << "expected " << c.file << " got " << info.file;
        EXPECT_EQ(info.emboldenPixels, c.emboldenPixels);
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
        {"MS Sans Serif", 8, 11}, {"MS Sans Serif", 7, 9},
        {"Small Fonts", 7, 8},  // a pixel smaller than the sans face, as the original was
        {"smallfont", 8, 11},  // no such face on Windows either: its default sans face
        {"smallfont", 7, 9},      {"DejaVu Sans", 12, 16},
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

TEST(Font, BoldStemsAreTwoPixelsWide)
{
    // What the dial draws in bold: its caption at 8 points, its labels at 8 and at 7.
    struct Case {
        int points;
        const char* glyphs;
    };
    const Case cases[] = {{8, "Consistency0123456789lI1"}, {7, "0123456789lI1"}};
    const std::string straight = "lI1";  // a single upright stem each
    for (const Case& c : cases) {
        RasterFont* bold = rasterFont(fontOf("smallfont", c.points, true));
        RasterFont* regular = rasterFont(fontOf("smallfont", c.points, false));
        ASSERT_NE(bold, nullptr);
        ASSERT_NE(regular, nullptr);
        for (const char* p = c.glyphs; *p; ++p) {
            SCOPED_TRACE(std::to_string(c.points) + " pt '" + std::string(1, *p) + "'");
            const auto byte = static_cast<unsigned char>(*p);
            const std::vector<int> stems = stemsOf(bold->glyph(byte));
            for (int w : stems)
                EXPECT_GE(w, 2) << "a stem a pixel wide reads as regular";
            if (straight.find(*p) == std::string::npos)
                continue;
            ASSERT_FALSE(stems.empty());
            EXPECT_EQ(*std::min_element(stems.begin(), stems.end()), 2) << "bold, not a blot";
            // The regular face is drawn as it is, its stems a pixel wide.
            for (int w : stemsOf(regular->glyph(byte)))
                EXPECT_EQ(w, 1);
        }
    }
}

TEST(Font, BoldTextIsAPixelWiderEachCharacterAndLosesNoInk)
{
    // The dial's caption and label texts; each bold glyph takes the room it is drawn in, so its
    // ink neither runs into the next glyph nor out of the text's box.
    const char* texts[] = {"Consistency", " 0", "50", "100", "10.0", "  0", "250"};
    for (int points : {8, 7}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::to_string(points) + " pt \"" + text + "\"");
            RasterFont* bold = rasterFont(fontOf("smallfont", points, true));
            RasterFont* regular = rasterFont(fontOf("smallfont", points, false));
            ASSERT_NE(bold, nullptr);
            ASSERT_NE(regular, nullptr);
            const std::string s(text);
            EXPECT_EQ(bold->textWidth(s), regular->textWidth(s) + int(s.size()));
            for (RasterFont* face : {regular, bold}) {
                int glyphInk = 0;
                for (char c : s)
                    glyphInk += inkOf(face->glyph(static_cast<unsigned char>(c)));
                EXPECT_EQ(int(face->run(s).ink.size()), glyphInk);
            }
        }
    }
}

}  // namespace
}  // namespace konsivo
