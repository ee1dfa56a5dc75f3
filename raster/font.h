#pragma once
// Monochrome glyphs for the canvas: a font name, a size in points and a bold flag are resolved to
// an installed face and a pixel size, and each face keeps its rendered glyphs, so drawing the same
// texts again (the dial does it on every tick) costs no FreeType work.
//
// The Windows faces the program names are not installed on Linux. "MS Sans Serif", "Small Fonts"
// and "smallfont" (a name Windows itself has no face for and maps to its default sans face)
// resolve to Liberation Sans, whose widths are close to the originals; fontconfig is asked for that
// family by name and its answer is checked, because its own substitutes for the Windows names
// are wider. Any other name is looked up through fontconfig as it stands.
//
// The bold of those names is the regular face struck twice, a pixel apart, as Windows makes bold
// from a raster face: every stem comes out 2 pixels wide, as in "MS Sans Serif" bold. Hinted
// for one-bit output at these sizes, Liberation Sans Bold has 1-pixel stems in most glyphs and
// reads as regular.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace konsivo {

struct Font;

// Points are at 96 pixels per inch, as the program was laid out.
constexpr int PixelsPerInch = 96;
// The main form's font is "MS Sans Serif" at 8 points; one line of it is 13 pixels high.
constexpr int FormFontPointSize = 8;
constexpr int FormFontLineHeight = 13;

// Where a face lives, for a front end that wants to show text in the same face.
struct FontFaceInfo {
    std::string file;  // empty when no face could be found
    int faceIndex = 0;  // within the file
    int pixelSize = 0;  // the em size in pixels
    // Pixels by which every stroke, glyph and advance is widened (the bold of a face that has
    // none fit for one-bit glyphs); 0 draws the face as it is.
    int emboldenPixels = 0;
};

// A glyph as 1-bit coverage, one byte a pixel (0 or 1), rows top down.
struct MonoGlyph {
    int left = 0;  // from the pen position to the first column
    int top = 0;  // from the baseline up to the first row
    int width = 0;
    int height = 0;
    int advance = 0;  // whole pixels
    std::vector<std::uint8_t> bits;
};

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

// One face at one pixel size. Lives as long as the process; not for use from several threads
// at once (all drawing happens on the GUI thread).
class RasterFont {
public:
    ~RasterFont();
    RasterFont(const RasterFont&) = delete;
    RasterFont& operator=(const RasterFont&) = delete;

    const FontFaceInfo& info() const { return info_; }
    int ascent() const { return ascent_; }  // baseline below the top of a line
    int lineHeight() const { return lineHeight_; }

    // The glyph for a Windows-1252 byte; rendered once, then kept.
    const MonoGlyph& glyph(unsigned char byte);
    int textWidth(std::string_view text);
    // The laid-out text, kept for the texts drawn again and again (the dial's caption on every
    // tick, the scale's labels). Valid until the next call.
    TextRun& run(std::string_view text);

private:
    struct Impl;
    explicit RasterFont(std::unique_ptr<Impl> impl);
    friend class FontRegistry;

    std::unique_ptr<Impl> impl_;
    FontFaceInfo info_;
    int ascent_ = 0;
    int lineHeight_ = 0;
    std::array<std::unique_ptr<MonoGlyph>, 256> glyphs_;
    std::unordered_map<std::string, TextRun> runs_;
    // The run found last; the map's nodes stay put until it is cleared.
    std::string lastText_;
    TextRun* lastRun_ = nullptr;
};

// The face and pixel size a canvas font is drawn with.
FontFaceInfo fontFaceInfo(const Font& font);
// The loaded face for a canvas font; null only when no face at all can be loaded.
RasterFont* rasterFont(const Font& font);
// The height of one line of text in the font; 0 when no face can be loaded.
int fontLineHeight(const Font& font);

// The pixel size a face is set to for a size in points under the given name.
int fontPixelSize(std::string_view name, int pointSize);

}  // namespace konsivo
