// The canvas's changes: after any drawing, every pixel whose value changed lies in its row's span.
// After a single shape or text (which paints each pixel once) each row's span runs exactly from
// the first changed pixel to the last, and one that puts back what was there marks nothing; a
// line marks exactly the pixels it paints.

#include "raster/changed_rows.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/canvas.h"

namespace konsivo {
namespace {

using Draw = void (*)(Canvas&);

// A canvas with something on it: a grey box, a black line, a text, so that drawings over it meet
// pixels of every kind.
void background(Canvas& c)
{
    c.pen.mode = PenMode::Copy;
    c.brush.color = clSilver;
    c.rectangle(4, 3, 30, 20);
    c.pen.color = clBlack;
    c.moveTo(0, 28);
    c.lineTo(39, 0);
    c.brush.color = clWhite;
    c.font.color = clBlack;
    c.textOut(12, 18, "Mix 57");
}

// "" when the changes are as the two snapshots show (tight: each row's span from its first
// changed pixel to its last, nothing marked where nothing changed), else the first row that
// is not.
std::string checkChanges(const std::vector<Color>& before, const Canvas& c, bool tight)
{
    const ChangedRows& changes = c.changes();
    for (int y = 0; y < c.height(); ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < c.width(); ++x) {
            if (before[std::size_t(y) * std::size_t(c.width()) + std::size_t(x)] == c.pixel(x, y))
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        const Span s = changes.row(y);
        const bool covered = first < 0 || (s.left <= first && s.right > last);
        const bool exact = first < 0 ? s.isEmpty() : (s.left == first && s.right == last + 1);
        if (!covered || (tight && !exact))
            return "row " + std::to_string(y) + ": changed " + std::to_string(first) + ".." +
                std::to_string(last) + ", marked " +
                (s.isEmpty() ? std::string("none")
                             : std::to_string(s.left) + ".." + std::to_string(s.right - 1));
        if (first >= 0) {
            const Rect& b = changes.bounds();
            if (y < b.top || y >= b.bottom || first < b.left || last >= b.right)
                return "row " + std::to_string(y) + " outside the bounds";
        }
    }
    return {};
}

TEST(CanvasChanges, ASinglePrimitiveMarksExactlyThePixelsItChanged)
{
    struct Case {
        const char* name;
        Draw draw;
        bool line = false;
    };
    const Case cases[] = {
        {"black line over a black line and grey",
         [](Canvas& c) {
             c.pen.mode = PenMode::Black;
             c.moveTo(2, 26);
             c.lineTo(38, 2);
         },
         true},
        {"steep line across everything",
         [](Canvas& c) {
             c.pen.mode = PenMode::Black;
             c.moveTo(10, -3);
             c.lineTo(17, 33);
         },
         true},
        {"not-xor line, inverted away where it was",
         [](Canvas& c) {
             c.pen.mode = PenMode::NotXor;
             c.moveTo(0, 28);
             c.lineTo(39, 0);
         },
         true},
        {"dotted line, white gaps over white and grey",
         [](Canvas& c) {
             c.pen.style = PenStyle::Dot;
             c.pen.color = clRed;
             c.moveTo(-2, 10);
             c.lineTo(45, 10);
         },
         true},
        {"not-xor line in white, which changes nothing",
         [](Canvas& c) {
             c.pen.mode = PenMode::NotXor;
             c.pen.color = clWhite;
             c.moveTo(0, 28);
             c.lineTo(39, 0);
         }},
        {"dotted vertical line in not-xor, red gaps",
         [](Canvas& c) {
             c.pen.style = PenStyle::Dot;
             c.pen.mode = PenMode::NotXor;
             c.brush.color = clRed;
             c.moveTo(20, 0);
             c.lineTo(20, 30);
         },
         true},
        {"solid horizontal line partly over black",
         [](Canvas& c) {
             c.pen.mode = PenMode::Copy;
             c.pen.color = clBlack;
             c.moveTo(0, 14);
             c.lineTo(40, 14);
         }},
        {"grey box over the grey box",
         [](Canvas& c) {
             c.pen.mode = PenMode::Copy;
             c.pen.color = clSilver;
             c.brush.color = clSilver;
             c.rectangle(6, 5, 28, 16);
         }},
        {"white box in not-xor: only the outline",
         [](Canvas& c) {
             c.pen.mode = PenMode::NotXor;
             c.rectangle(1, 1, 25, 12);
         }},
        {"the image cleared white",
         [](Canvas& c) {
             c.pen.mode = PenMode::White;
             c.rectangle(0, 0, c.width(), c.height());
         }},
        {"ellipse over the edge",
         [](Canvas& c) {
             c.pen.mode = PenMode::Black;
             c.brush.color = clBlue;
             c.ellipse(30, 20, 48, 36);
         }},
        {"the same text over itself", [](Canvas& c) { c.textOut(12, 18, "Mix 57"); }},
        {"another text in the same place", [](Canvas& c) { c.textOut(12, 18, "Mix 58"); }},
        {"a text in another colour, clipped",
         [](Canvas& c) {
             c.font.color = clRed;
             c.textOut(-3, 24, "Wg 9");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 30);
        background(canvas);
        canvas.clearChanges();
        const std::vector<Color> before = canvas.pixels();
        c.draw(canvas);
        EXPECT_EQ(checkChanges(before, canvas, !c.line), "");
        if (!c.line)
            continue;
        // On an image of a colour no drawing uses every pixel a line paints changes: there the
        // marks are exactly the changed pixels.
        Canvas plain(40, 30);
        plain.pen.mode = PenMode::Copy;
        plain.pen.color = plain.brush.color = rgb(1, 2, 3);
        plain.rectangle(0, 0, 40, 30);
        plain.pen.color = clBlack;
        plain.brush.color = clWhite;
        plain.clearChanges();
        const std::vector<Color> uniform = plain.pixels();
        c.draw(plain);
        EXPECT_EQ(checkChanges(uniform, plain, true), "") << "on the plain image";
        for (int y = 0; y < 30; ++y)
            EXPECT_EQ(canvas.changes().row(y), plain.changes().row(y)) << "row " << y;
    }
}

TEST(CanvasChanges, DrawingsInARowCoverEveryChangeAndPuttingBackMarksNothing)
{
    Canvas canvas(40, 30);
    EXPECT_EQ(canvas.changes().bounds(), (Rect{0, 0, 40, 30})) << "a new canvas is all changed";
    background(canvas);
    canvas.clearChanges();
    EXPECT_TRUE(canvas.changes().isEmpty());
    // A needle inverted away and drawn elsewhere, the text drawn over both: as a showing of the
    // dial does it.
    std::vector<Color> before = canvas.pixels();
    canvas.pen.mode = PenMode::NotXor;
    canvas.moveTo(0, 28);
    canvas.lineTo(39, 0);
    canvas.textOut(12, 18, "Mix 57");
    canvas.pen.mode = PenMode::Black;
    canvas.moveTo(5, 29);
    canvas.lineTo(35, 0);
    canvas.textOut(12, 18, "Mix 57");
    EXPECT_EQ(checkChanges(before, canvas, false), "");

    // Drawn again as it stands: nothing changes and nothing is marked.
    canvas.clearChanges();
    canvas.textOut(12, 18, "Mix 57");
    canvas.pen.mode = PenMode::White;
    canvas.moveTo(0, 1);
    canvas.lineTo(4, 1);
    canvas.pen.mode = PenMode::Copy;
    canvas.pen.color = clSilver;
    canvas.brush.color = clSilver;
    canvas.rectangle(6, 5, 9, 7);
    EXPECT_TRUE(canvas.changes().isEmpty());

    // Taken by another image of the same height, then cleared.
    canvas.pen.color = clRed;
    canvas.moveTo(3, 3);
    canvas.lineTo(8, 8);
    ChangedRows taken(canvas.height());
    taken.add(canvas.changes());
    taken.add(Rect{20, 25, 22, 27});
    canvas.clearChanges();
    EXPECT_TRUE(canvas.changes().isEmpty());
    EXPECT_EQ(taken.bounds(), (Rect{3, 3, 22, 27}));
    EXPECT_EQ(taken.row(5), (Span{5, 6}));
    EXPECT_EQ(taken.row(26), (Span{20, 22}));
    EXPECT_TRUE(taken.row(10).isEmpty());
    EXPECT_TRUE(taken.row(-1).isEmpty());
    EXPECT_TRUE(taken.row(30).isEmpty());
}

TEST(CanvasChanges, ATextDrawnAgainIsWholeWhateverWasDrawnSince)
{
    // Each step draws something, then the same text at (5, 4) again; the image must be the text
    // on what the step left outside the text's box, as on a canvas that drew the text last.
    struct Step {
        const char* name;
        Draw draw;
    };
    const Step steps[] = {
        {"nothing", [](Canvas&) {}},
        {"a line beside the box",
         [](Canvas& c) {
             c.moveTo(0, 28);
             c.lineTo(39, 28);
         }},
        {"a line past a corner, its box reaching into the text's",
         [](Canvas& c) {
             c.moveTo(0, 8);
             c.lineTo(8, 0);
         }},
        {"a line through the box",
         [](Canvas& c) {
             c.moveTo(0, 0);
             c.lineTo(39, 29);
         }},
        {"two lines through the box, one steep, one dotted",
         [](Canvas& c) {
             c.moveTo(9, 0);
             c.lineTo(14, 29);
             c.pen.style = PenStyle::Dot;
             c.moveTo(0, 12);
             c.lineTo(39, 6);
             c.pen.style = PenStyle::Solid;
         }},
        {"a needle inverted through the box and back: its pixels as they were",
         [](Canvas& c) {
             c.pen.mode = PenMode::NotXor;
             for (int i = 0; i < 2; ++i) {
                 c.moveTo(3, 20);
                 c.lineTo(30, 1);
             }
             c.pen.mode = PenMode::Black;
         }},
        {"a line through the box, then a box over a corner",
         [](Canvas& c) {
             c.moveTo(0, 9);
             c.lineTo(39, 5);
             c.rectangle(2, 2, 9, 9);
         }},
        {"a line through the box, then another text",
         [](Canvas& c) {
             c.moveTo(20, 0);
             c.lineTo(20, 29);
             c.textOut(1, 20, "x");
         }},
        {"a box over a corner", [](Canvas& c) { c.rectangle(2, 2, 9, 9); }},
        {"another text in the box", [](Canvas& c) { c.textOut(8, 6, "xx"); }},
        {"the ink's colour changed", [](Canvas& c) { c.font.color = clRed; }},
        {"the ink's colour back", [](Canvas& c) { c.font.color = clBlack; }},
        {"the background changed", [](Canvas& c) { c.brush.color = clSilver; }},
        {"another size", [](Canvas& c) { c.font.size = 10; }},
    };
    Canvas canvas(40, 30);
    canvas.pen.mode = PenMode::Black;
    canvas.textOut(5, 4, "Mix 57");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.draw(canvas);
        Canvas expected = canvas;
        // The reference draws the text over a copy whose text memory is spent by a drawing
        // outside the image, so it copies the text's pixels whatever it remembers.
        expected.moveTo(-5, -5);
        expected.lineTo(-1, -1);
        expected.rectangle(5, 4, 6, 5);
        expected.textOut(5, 4, "Mix 57");
        canvas.clearChanges();
        const std::vector<Color> before = canvas.pixels();
        canvas.textOut(5, 4, "Mix 57");
        EXPECT_EQ(canvas.pixels(), expected.pixels());
        EXPECT_EQ(checkChanges(before, canvas, true), "");
    }
}

}  // namespace
}  // namespace konsivo
