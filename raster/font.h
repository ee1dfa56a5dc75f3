#pragma once
// Monochrome glyphs for the canvas: a font name, a size in points and a bold flag are resolved to
// a face of the system's glyph source (glyph_source.h), and each face keeps its rendered glyphs
// and laid-out texts, so drawing the same texts again (the dial does it on every tick) costs the
// source no work.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "raster/glyph_source.h"

namespace konsivo {

struct Font;

// Points are at 96 pixels per inch, as the program was laid out.
constexpr int PixelsPerInch = 96;
// The main form's font is "MS Sans Serif" at 8 points; one line of it is 13 pixels high.
constexpr int FormFontPointSize = 8;
constexpr int FormFontLineHeight = 13;

// A text laid out in one face: its width and the ink pixels inside its box (x right, y down
// from the box's top-left corner), ready to be stamped.
struct TextRun {
    struct Ink {
        std::int32_t x;
        std::int32_t y;
    };
    int width = 0;
    int height = 0;
    std::vector<Ink> ink;

    // The whole box in two colours, rows top down, width x height pixels: drawing the text is
    // then a copy of rows. Painted again only when the colours change.
    const std::vector<std::uint32_t>& pixels(std::uint32_t background, std::uint32_t inkColor);

private:
    std::vector<std::uint32_t> pixels_;
    std::uint32_t background_ = 0;
    std::uint32_t inkColor_ = 0;
    bool painted_ = false;
};

// One face at one size. Lives as long as the process; not for use from several threads
// at once (all drawing happens on the GUI thread).
class RasterFont {
public:
    explicit RasterFont(std::unique_ptr<GlyphFace> face);
    ~RasterFont();
    RasterFont(const RasterFont&) = delete;
    RasterFont& operator=(const RasterFont&) = delete;

    int ascent() const { return ascent_; }  // baseline below the top of a line
    int lineHeight() const { return lineHeight_; }

    // The glyph for a Windows-1252 byte; rendered once, then kept.
    const MonoGlyph& glyph(unsigned char byte);
    int textWidth(std::string_view text);
    // The laid-out text, kept for the texts drawn again and again (the dial's caption on every
    // tick, the scale's labels). Valid until the next call.
    TextRun& run(std::string_view text);

private:
    std::unique_ptr<GlyphFace> face_;
    int ascent_ = 0;
    int lineHeight_ = 0;
    std::array<std::unique_ptr<MonoGlyph>, 256> glyphs_;
    std::unordered_map<std::string, TextRun> runs_;
    // The run found last; the map's nodes stay put until it is cleared.
    std::string lastText_;
    TextRun* lastRun_ = nullptr;
};

// The loaded face for a canvas font; null only when no face at all can be loaded.
RasterFont* rasterFont(const Font& font);
// The height of one line of text in the font; 0 when no face can be loaded.
int fontLineHeight(const Font& font);

}  // namespace konsivo
