#pragma once
// Where the canvas's glyphs come from: one face at one size, rendered a glyph at a time in one bit
// a pixel. Two sources: FreeType over installed stand-ins for the Windows faces the program names
// (stand_in_faces.h), on both systems, and on Windows GDI with the system's own faces
// (gdi_glyphs.h), which the Windows front end takes. What is done with the glyphs (kept, laid out,
// stamped on the canvas) is the same for both (font.h).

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

// A source: the face it draws the font in (its name, size in points and weight; the colour is not
// the source's), or null when it has no face at all. May be called from any thread; a face is used
// from one thread at a time.
using GlyphSource = std::unique_ptr<GlyphFace> (*)(const Font& font);

// The source every canvas takes its faces from: the stand-in faces unless a front end sets
// another before the first text is measured or drawn (a face once opened stays).
void setGlyphSource(GlyphSource source);

}  // namespace konsivo
