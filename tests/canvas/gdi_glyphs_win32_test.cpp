// The Windows glyph source: the system's own faces through GDI, one bit a pixel. What holds for
// any face the system gives (the names are Windows', the shapes the installed faces'): a line as
// high as the face's cell, ink where a glyph has strokes and none in a blank, each glyph inside
// its advance's reach, the degree sign a small mark above the baseline, and bold wider than
// regular.

#include "raster/gdi_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "raster/canvas.h"
#include "raster/font.h"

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

int inkOf(const MonoGlyph& g) { return int(std::count(g.bits.begin(), g.bits.end(), 1)); }

TEST(GdiGlyphs, TheFormsFacesGiveGlyphsOnTheirBaseline)
{
    struct Case {
        const char* name;
        int points;
    } cases[] = {{"MS Sans Serif", 8}, {"Small Fonts", 7}, {"smallfont", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.points));
        std::unique_ptr<GlyphFace> face = openGdiFace(fontOf(c.name, c.points));
        ASSERT_NE(face, nullptr);
        // 8 points are 11 pixels at 96 per inch: a line of 11 to 16 pixels, whichever face.
        EXPECT_GE(face->lineHeight(), c.points == 8 ? 11 : 8);
        EXPECT_LE(face->lineHeight(), 16);
        EXPECT_GT(face->ascent(), face->lineHeight() / 2);
        const MonoGlyph l = face->render('l');
        EXPECT_GT(inkOf(l), 3);
        EXPECT_EQ(int(l.bits.size()), l.width * l.height);
        EXPECT_LE(l.top, face->ascent()) << "inside the line";
        EXPECT_LE(l.left + l.width, l.advance + 1);
        const MonoGlyph space = face->render(' ');
        EXPECT_EQ(inkOf(space), 0);
        EXPECT_GT(space.advance, 0);
        // 0xB0 in Windows-1252, whatever the system's code page.
        const MonoGlyph degree = face->render(0xB0);
        EXPECT_GT(inkOf(degree), 0);
        EXPECT_GE(degree.top - degree.height, 2) << "a ring high above the baseline";
    }
}

TEST(GdiGlyphs, BoldIsWiderAndTheCanvasDrawsInIt)
{
    std::unique_ptr<GlyphFace> regular = openGdiFace(fontOf("MS Sans Serif", 8));
    std::unique_ptr<GlyphFace> bold = openGdiFace(fontOf("MS Sans Serif", 8, true));
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    RasterFont r(std::move(regular));
    RasterFont b(std::move(bold));
    EXPECT_GT(b.textWidth("Consistency"), r.textWidth("Consistency"));
    int inkRegular = 0, inkBold = 0;
    for (char c : std::string("Consistency")) {
        inkRegular += inkOf(r.glyph(static_cast<unsigned char>(c)));
        inkBold += inkOf(b.glyph(static_cast<unsigned char>(c)));
    }
    EXPECT_GT(inkBold, inkRegular);
}

}  // namespace
}  // namespace konsivo
