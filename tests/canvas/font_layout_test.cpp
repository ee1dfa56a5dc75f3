// What the canvas makes of a glyph source's glyphs, whichever source it is (FreeType on Linux,
// GDI on Windows): glyphs stand on the face's baseline at their offsets, follow one another by
// their advances, and nothing of them leaves the line's box.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/font.h"

namespace konsivo {
namespace {

// A face of three glyphs drawn as ASCII: 'a' a 2 x 2 block one pixel right of the pen and two
// above the baseline, 'q' a stroke that reaches below the line's box, 'x' one that cannot be
// rendered (no ink, no room).
class PictureFace final : public GlyphFace {
public:
    int ascent() const override { return 3; }
    int lineHeight() const override { return 4; }
    MonoGlyph render(unsigned char byte) override
    {
        switch (byte) {
        case 'a': return glyph(1, 2, 3, {"##", "##"});
        case 'q': return glyph(0, 2, 2, {"#", "#", "#", "#"});
        default: return {};
        }
    }

private:
    static MonoGlyph glyph(int left, int top, int advance, const std::vector<std::string>& rows)
    {
        MonoGlyph g;
        g.left = left;
        g.top = top;
        g.advance = advance;
        g.height = int(rows.size());
        g.width = int(rows.front().size());
        for (const std::string& r : rows)
            for (char c : r)
                g.bits.push_back(c == '#' ? 1 : 0);
        return g;
    }
};

std::vector<std::string> picture(TextRun& run)
{
    std::vector<std::string> rows(std::size_t(run.height),
                                  std::string(std::size_t(run.width), '.'));
    for (const TextRun::Ink& p : run.ink)
        rows[std::size_t(p.y)][std::size_t(p.x)] = '#';
    return rows;
}

TEST(FontLayout, GlyphsStandOnTheBaselineAndKeepInsideTheLine)
{
    RasterFont font(std::make_unique<PictureFace>());
    EXPECT_EQ(font.lineHeight(), 4);
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"a", {"...", ".##", ".##", "..."}},
        {"aa", {"......", ".##.##", ".##.##", "......"}},
        // The glyph's rows below the line's box are cut off.
        {"qa", {".....", "#..##", "#..##", "#...."}},
        {"axa", {"......", ".##.##", ".##.##", "......"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font.textWidth(c.text), int(c.expected.front().size()));
        EXPECT_EQ(picture(font.run(c.text)), c.expected);
    }
}

}  // namespace
}  // namespace konsivo
