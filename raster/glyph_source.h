#pragma once
// Where the canvas's glyphs come from: one face at one size, rendered a glyph at a time in one bit
// a pixel. Each system has its source, and the build takes one: on Linux FreeType over installed
// stand-ins for the Windows faces the program names (glyph_source.cpp, stand_in_faces.h), on
// Windows GDI with the system's own faces (glyph_source_win32.cpp). What is done with the glyphs
// (kept, laid out, stamped on the canvas) is the same for both (font.h).

#include <cstdint>
#include <memory>
#include <vector>

namespace konsivo {

struct Font;

// A glyph as 1-bit coverage, one byte a pixel (0 or 1), rows top down.
struct MonoGlyph {
    int left = 0;  // from the pen position to the first column
    int top = 0;  // from the baseline up to the first row
    int width = 0;
    int height = 0;
    int advance = 0;  // whole pixels
    std::vector<std::uint8_t> bits;
};

class GlyphFace {
public:
    virtual ~GlyphFace() = default;
    // The baseline below the top of a line, and the line's height, in pixels.
    virtual int ascent() const = 0;
    virtual int lineHeight() const = 0;
    // The glyph of a Windows-1252 byte; one that cannot be rendered comes back empty (no ink, no
    // advance).
    virtual MonoGlyph render(unsigned char byte) = 0;
};

// The face the system draws the font in (its name, size in points and weight; the colour is not
// the source's), or null when the source has no face at all. May be called from any thread; a
// face is used from one thread at a time.
std::unique_ptr<GlyphFace> openGlyphFace(const Font& font);

}  // namespace konsivo
