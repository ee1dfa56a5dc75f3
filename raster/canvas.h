#pragma once
// A raster image with the drawing rules of the Windows graphics device interface, as the dial and
// the time graph rely on them: lines leave out their end pixel, rectangles and ellipses leave out
// their right and bottom edges, pen modes act on lines, outlines and fills alike, dotted pens paint
// their gaps opaque in the brush colour, and text stands on an opaque box in the brush colour.
// Pure C++: Qt only shows the finished pixels.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "raster/changed_rows.h"
#include "raster/ellipse_rows.h"
#include "raster/geometry.h"

namespace konsivo {

class RasterFont;

// 0x00RRGGBB.
using Color = std::uint32_t;

constexpr Color rgb(int r, int g, int b)
{
    return (Color(r & 0xFF) << 16) | (Color(g & 0xFF) << 8) | Color(b & 0xFF);
}

constexpr Color clBlack = rgb(0, 0, 0);
constexpr Color clWhite = rgb(255, 255, 255);
constexpr Color clSilver = rgb(192, 192, 192);
constexpr Color clGray = rgb(128, 128, 128);
constexpr Color clRed = rgb(255, 0, 0);
constexpr Color clLime = rgb(0, 255, 0);
constexpr Color clGreen = rgb(0, 128, 0);
constexpr Color clBlue = rgb(0, 0, 255);
constexpr Color clPurple = rgb(128, 0, 128);
constexpr Color clWindowText = clBlack;

// Copy paints the pen (or brush) colour; the three others are the raster ops the dial uses.
enum class PenMode { Copy, White, Black, NotXor };
enum class PenStyle { Solid, Dot };

struct Pen {
    Color color = clBlack;
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    Color color = clWhite;
    friend bool operator==(const Brush&, const Brush&) = default;
};

struct Font {
    std::string name = "MS Sans Serif";
    int size = 8;  // points at 96 pixels per inch
    bool bold = false;
    Color color = clWindowText;
    friend bool operator==(const Font&, const Font&) = default;
};

class Canvas {
public:
    // A new canvas is white all over.
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Out-of-image reads give white.
    Color pixel(int x, int y) const;
    const std::vector<Color>& pixels() const { return pixels_; }

    Pen pen;
    Brush brush;
    Font font;

    // A dotted pen paints 3 pixels on and 3 off along the line's longer axis, starting anew at
    // every lineTo; the gaps take the brush colour through the same pen mode.
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    Point penPos() const { return penPos_; }

    // Corners in either order. The outline is drawn solid with the pen, the inside with the
    // brush; every pixel is painted once, so a not-xor shape drawn twice leaves no trace.
    void rectangle(int x1, int y1, int x2, int y2);
    // The pixels whose centres lie inside the ellipse inscribed in the box.
    void ellipse(int x1, int y1, int x2, int y2);

    // Text is bytes in Windows-1252; the top-left corner of its box is (x, y). The box (the text's
    // extent) is painted in the brush colour, the glyphs in the font colour, whatever the pen
    // mode; nothing is drawn outside the box. The pen does not move.
    void textOut(int x, int y, std::string_view text);
    // Width of the text and height of one line in the current font.
    Size textExtent(std::string_view text);

    // The box drawn into since the last takeDirty() (every pixel a drawing reached, whether its
    // value changed or not).
    Rect takeDirty();
    // The pixels that changed since the last clearChanges(), row by row. Shapes and texts mark
    // only the pixels whose value they changed (a text drawn over itself, a white box on white
    // mark nothing); a line marks the pixels it paints (a not-xor line changes them all). A new
    // canvas has all its pixels changed.
    const ChangedRows& changes() const { return changes_; }
    void clearChanges() { changes_.clear(); }
    // Counts the drawings that reached the image: one who remembers the count knows whether the
    // pixels can have changed since.
    std::uint64_t drawings() const { return drawings_; }

    // False when the file could not be written.
    bool savePng(const std::string& path) const;

private:
    // The part of the box [left, right) x [top, bottom) that lies on the image; empty when none.
    // Every primitive opens with it (lines with their steps on the image): map to pixels, take
    // the part on the image, return when nothing is left; what paints after that tests no pixel.
    Rect onImage(long long left, long long top, long long right, long long bottom) const;
    Color* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    // Counts a drawing into the box changed; intoLastText false says it left the last text's
    // pixels alone although its box may reach into the text's, or kept its damage itself.
    void markDirty(const Rect& changed, bool intoLastText = true);
    // Paints [from, to) of row y, all on the image, and marks the pixels that changed.
    template <PenMode Mode> void paintSpan(int y, int from, int to, Color source);
    template <PenMode Mode> void paintPixel(int x, int y, Color source);
    void drawLine(Point from, Point to);
    RasterFont* currentFont();

    int width_;
    int height_;
    std::vector<Color> pixels_;
    Point penPos_;
    Rect dirty_;
    ChangedRows changes_;
    std::uint64_t drawings_ = 0;
    // The face for the font last used, found again only when the font changes.
    RasterFont* face_ = nullptr;
    Font faceFont_;
    bool faceResolved_ = false;
    EllipseRows ellipseRows_;
    // The text drawn last, and what has been drawn into its box since: nothing (Intact), only
    // lines, whose pixels in the box damage keeps row by row (Lines), or anything else (Spent).
    // Drawn again unchanged, an intact text costs nothing and one that lines crossed (the
    // needles through the dial's caption) puts back only the pixels they painted.
    enum class TextState { Intact, Lines, Spent };
    struct TextShown {
        int x = 0;
        int y = 0;
        std::string text;
        const RasterFont* face = nullptr;
        Color background = 0;
        Color ink = 0;
        Rect box;
        TextState state = TextState::Spent;
        // One span a row of box, top down; meaningful in Intact (all empty) and Lines.
        std::vector<Span> damage;
    };
    TextShown lastText_;
};

}  // namespace konsivo
