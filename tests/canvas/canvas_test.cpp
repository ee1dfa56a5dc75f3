/*
 * Draws on small canvases and compares the pixels with pictures written as strings, one character
 * per pixel: '#' black, '.' white, 'r' red, 'b' blue, 'y' yellow. Many tests walk a table of named
 * cases, giving each case a fresh canvas so that no pixels or settings carry over. Pen, brush and
 * font are set on the canvas before the call that uses them, and the pen position passes from one
 * line to the next. The dirty rectangle grows with drawing until takeDirty returns and clears it;
 * a new canvas starts wholly dirty, so tests take it once before the drawing they measure.
 * Clipping is checked against the same drawing on a larger image.
 */
#include "raster/canvas.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/pixel_grid.h"

namespace konsivo {
namespace {

using test::grid::looksLike;
using test::grid::paintGrid;
using test::grid::samePixels;
using test::grid::Yellow;

using Draw = std::function<void(Canvas&)>;

// The picture also sets the canvas size: width from the first string, height from the number of
// strings. The strings of one case must therefore be equally long and there must be at least one.
struct LineCase {
    const char* name;
    Point from;
    Point to;
    std::vector<std::string> expected;
};

TEST(CanvasLine, LightsOnePixelPerStepAndLeavesOutTheEnd)
{
    // From (0, 0) to (4, 2) the row is x / 2, so x = 1 (0.5) goes to row 0 and x = 3 (1.5) to row
    // 1. Reversed, those two columns keep their rows; the picture differs in the ends, since (4,
    // 2) is now the lit start and (0, 0) the omitted end. Without ties, (0, 0) to (6, 2) rounds to
    // the nearest row: x = 2 gives 0.67, hence row 1.
    const LineCase cases[] = {
        {"horizontal", {1, 1}, {5, 1}, {"......", ".####.", "......"}},
        {"leftwards", {5, 1}, {1, 1}, {"......", "..####", "......"}},
        {"vertical upwards", {2, 3}, {2, 0}, {"....", "..#.", "..#.", "..#."}},
        {"diagonal", {0, 0}, {3, 3}, {"#...", ".#..", "..#.", "...."}},
        // Halfway between two rows the top one is lit.
        {"shallow with ties", {0, 0}, {4, 2}, {"##...", "..##.", "....."}},
        // Drawn the other way the ties fall elsewhere: the line is not its own reverse.
        {"shallow reversed", {4, 2}, {0, 0}, {".#...", "..##.", "....#"}},
        // Halfway between two columns the left one is lit.
        {"steep with ties", {0, 0}, {2, 4}, {"#..", "#..", ".#.", ".#.", "..."}},
        {"shallow without ties", {0, 0}, {6, 2}, {"##....", "..###.", ".....#"}},
        {"zero length", {2, 1}, {2, 1}, {"....", "....", "...."}},
    };
    // The trace adds the case name to a failure message, which would otherwise show the same
    // source position for each case.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(int(c.expected[0].size()), int(c.expected.size()));
        canvas.moveTo(c.from.x, c.from.y);
        canvas.lineTo(c.to.x, c.to.y);
        EXPECT_TRUE(looksLike(canvas, c.expected));
        // The pen must stand on the end point although that pixel was not lit, and also after a
        // line of zero length. The next lineTo starts from there.
        EXPECT_EQ(canvas.penPos(), c.to);
    }
}

// Not-xor makes a joint painted twice visible: the second inversion would turn it white again,
// while in copy mode it would look right. The last end, (0, 3), has no following line and stays
// white.
TEST(CanvasLine, ContinuesFromThePenPositionSoJointsAreLitOnce)
{
    Canvas canvas(6, 4);
    canvas.pen.mode = PenMode::NotXor;
    canvas.moveTo(0, 0);
    canvas.lineTo(4, 0);
    canvas.lineTo(4, 3);
    canvas.lineTo(0, 3);
    // Each corner is one line's end (left out) and the next line's start (lit): inverted once.
    EXPECT_TRUE(looksLike(canvas, {"#####.", "....#.", "....#.", ".####."}));
}

// With i counted from 0 at the line's start, a pixel takes the pen colour when i % 6 is below 3
// and the brush colour otherwise. Gaps are painted, not skipped.
TEST(CanvasLine, DottedPenPaintsThreeOnThreeOffWithOpaqueGaps)
{
    // The first point of the path is where the pen is moved; each later one ends a line. A path
    // needs at least one point, because path[0] is read unconditionally.
    struct Case {
        const char* name;
        std::vector<Point> path;
        std::vector<std::string> expected;
    };
    // In the two-line case the first line covers x = 0..3 as "rrr." and the second starts again at
    // x = 4 with a full dash. A pattern carried over would continue the gap there. The steep line
    // has 7 steps, y = 0..6: three red, three white, one red, with the column following 2y / 7.
    const Case cases[] = {
        {"one line",
         {{0, 1}, {15, 1}},
         {"################", "rrr...rrr...rrr#", "################"}},
        {"the pattern starts anew at every line",
         {{0, 1}, {4, 1}, {12, 1}},
         {"################", "rrr.rrr...rr####", "################"}},
        // Counted along the longer axis, so a steep line dots by rows.
        {"steep", {{0, 0}, {2, 7}}, {"r##", "r##", "#r#", "#.#", "#.#", "#.#", "##r", "###"}},
        // The pattern counts from the start whichever way a line runs.
        {"leftwards",
         {{15, 1}, {0, 1}},
         {"################", "#rrr...rrr...rrr", "################"}},
        {"vertical upwards",
         {{1, 7}, {1, 0}},
         {"###", "#r#", "#.#", "#.#", "#.#", "#r#", "#r#", "#r#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = int(c.expected[0].size());
        const int h = int(c.expected.size());
        Canvas canvas(w, h);
        // On a black ground the white gaps show up as painted pixels. On a new canvas, which is
        // white, skipped and painted gaps would look the same.
        paintGrid(canvas,
                  std::vector<std::string>(std::size_t(h), std::string(std::size_t(w), '#')));
        canvas.pen.color = clRed;
        canvas.pen.style = PenStyle::Dot;
        canvas.moveTo(c.path[0].x, c.path[0].y);
        for (std::size_t i = 1; i < c.path.size(); ++i)
            canvas.lineTo(c.path[i].x, c.path[i].y);
        EXPECT_TRUE(looksLike(canvas, c.expected));
    }
}

TEST(CanvasLine, DottedGapsGoThroughThePenMode)
{
    // Black pen and white brush in not-xor: dashes invert, white gaps leave the pixels alone.
    Canvas canvas(8, 2);
    // One black and one white row show both directions of the inversion: dashes at x = 0..2 and
    // 6..7 turn white in the first row and black in the second, while x = 3..5 keep their colour.
    paintGrid(canvas, {"########", "........"});
    canvas.pen.style = PenStyle::Dot;
    canvas.pen.mode = PenMode::NotXor;
    canvas.moveTo(0, 0);
    canvas.lineTo(8, 0);
    canvas.moveTo(0, 1);
    canvas.lineTo(8, 1);
    EXPECT_TRUE(looksLike(canvas, {"...###..", "###...##"}));
}

TEST(CanvasLine, NotXorOnOnePixelInvertsThatPixelAlone)
{
    // The shortest lines, one step along either axis, with pen and brush in other colours.
    struct Case {
        const char* name;
        Point from;
        Point to;
        PenStyle style;
        std::vector<std::string> expected;
    };
    // The target is chosen by the start point alone, so four directions from (1, 1) share one
    // picture. In the last case the end (3, 2) lies off the image, yet the start (2, 2) must still
    // be inverted.
    const Case cases[] = {
        {"rightwards", {1, 1}, {2, 1}, PenStyle::Solid, {"#r.", ".b.", "y.#"}},
        {"leftwards", {1, 1}, {0, 1}, PenStyle::Solid, {"#r.", ".b.", "y.#"}},
        {"downwards", {1, 1}, {1, 2}, PenStyle::Solid, {"#r.", ".b.", "y.#"}},
        {"upwards, dotted", {1, 1}, {1, 0}, PenStyle::Dot, {"#r.", ".b.", "y.#"}},
        {"the last pixel of the image", {2, 2}, {3, 2}, PenStyle::Solid, {"#r.", ".y.", "y.."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(3, 3);
        // The centre is yellow, and its inverse is blue, so a plain black or white write could not
        // pass. The neighbours have mixed colours to reveal a stray write.
        paintGrid(canvas, {"#r.", ".y.", "y.#"});
        canvas.pen.mode = PenMode::NotXor;
        canvas.pen.style = c.style;
        canvas.pen.color = clBlack;
        // Red is there to show up if the brush were used. The first pixel of a dotted line belongs
        // to a dash, so even the dotted case must ignore it.
        canvas.brush.color = clRed;
        // Drops the area left from creating and filling the canvas; otherwise the check below
        // would see the whole image.
        canvas.takeDirty();
        canvas.moveTo(c.from.x, c.from.y);
        canvas.lineTo(c.to.x, c.to.y);
        EXPECT_TRUE(looksLike(canvas, c.expected));
        // The box is half-open, so one pixel at (x, y) is {x, y, x + 1, y + 1}. An end point
        // wrongly included would widen it.
        EXPECT_EQ(canvas.takeDirty(), (Rect{c.from.x, c.from.y, c.from.x + 1, c.from.y + 1}));
    }
}

TEST(CanvasShapes, RectangleAndEllipseStayInsideTheirHalfOpenBox)
{
    struct Case {
        const char* name;
        Draw draw;
        std::vector<std::string> expected;
    };
    // Right and bottom are excluded: rectangle(1, 1, 5, 4) covers columns 1..4 and rows 1..3,
    // leaving columns 2..3 of row 2 for the fill. A box one pixel wide is all outline, and one of
    // zero width draws nothing. In the 4 x 4 ellipse the corner pixels fall outside the curve and
    // stay white.
    const Case cases[] = {
        {"rectangle",
         [](Canvas& c) { c.rectangle(1, 1, 5, 4); },
         {".......", ".####..", ".#rr#..", ".####..", "......."}},
        {"rectangle with corners swapped",
         [](Canvas& c) { c.rectangle(5, 4, 1, 1); },
         {".......", ".####..", ".#rr#..", ".####..", "......."}},
        {"one-pixel rectangles in two corners",
         [](Canvas& c) {
             c.rectangle(0, 0, 1, 1);
             // The bottom right pixel of the 7 x 5 canvas, reached with right = 7 and bottom = 5,
             // which equal the canvas size.
             c.rectangle(6, 4, 7, 5);
         },
         {"#......", ".......", ".......", ".......", "......#"}},
        {"one column",
         [](Canvas& c) { c.rectangle(2, 1, 3, 4); },
         {".......", "..#....", "..#....", "..#....", "......."}},
        {"empty rectangle",
         [](Canvas& c) { c.rectangle(2, 1, 2, 4); },
         {".......", ".......", ".......", ".......", "......."}},
        {"small ellipse",
         [](Canvas& c) { c.ellipse(1, 0, 5, 4); },
         {"..##...", ".#rr#..", ".#rr#..", "..##...", "......."}},
        {"wide ellipse",
         [](Canvas& c) { c.ellipse(0, 0, 7, 5); },
         {".#####.", "#rrrrr#", "#rrrrr#", "#rrrrr#", ".#####."}},
        {"empty ellipse",
         [](Canvas& c) { c.ellipse(3, 1, 3, 4); },
         {".......", ".......", ".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(7, 5);
        // Red separates the fill from both the black outline and the untouched white ground.
        canvas.brush.color = clRed;
        c.draw(canvas);
        EXPECT_TRUE(looksLike(canvas, c.expected));
    }
}

TEST(CanvasPenModes, ActOnOutlinesAndFillsAlike)
{
    // The black and white halves both lie under the outline and the fill, so each mode is seen
    // acting on either colour in both parts.
    const std::vector<std::string> start = {"###...", "###...", "###...", "###...", "###..."};
    struct Case {
        const char* name;
        PenMode mode;
        std::vector<std::string> expected;
    };
    // Black and white modes ignore the pen and brush colours, so the fill comes out like the
    // outline. Copy keeps them apart: black outline, white fill.
    const Case cases[] = {
        // The black outline inverts; the white fill leaves the inside as it was.
        {"not-xor", PenMode::NotXor, {"...###", ".##..#", ".##..#", ".##..#", "...###"}},
        {"black", PenMode::Black, {"######", "######", "######", "######", "######"}},
        {"white", PenMode::White, {"......", "......", "......", "......", "......"}},
        {"copy", PenMode::Copy, {"######", "#....#", "#....#", "#....#", "######"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas rect(6, 5);
        paintGrid(rect, start);
        rect.pen.mode = c.mode;
        rect.rectangle(0, 0, 6, 5);
        EXPECT_TRUE(looksLike(rect, c.expected));
    }
}

// Not-xor stores ~(old ^ colour), and applying it again gives back old for any colour. A yellow
// pen turns a black pixel blue, then the blue one black. This holds only if a shape touches the
// same pixels the same number of times on both passes.
TEST(CanvasPenModes, NotXorTwiceRestoresTheImage)
{
    const std::vector<std::string> start = {"#r.b#y..", ".#r.b#y.", "..#r.b#y",
                                            "y..#r.b#", "#y..#r.b", "b#y..#r."};
    struct Case {
        const char* name;
        Draw draw;
    };
    const Case cases[] = {
        {"line",
         [](Canvas& c) {
             // Each line case moves the pen first, because the drawing runs twice and the first
             // run leaves the pen at the line's end.
             c.moveTo(0, 5);
             c.lineTo(8, 0);
         }},
        {"dotted line",
         [](Canvas& c) {
             c.pen.style = PenStyle::Dot;
             c.moveTo(0, 1);
             c.lineTo(8, 3);
         }},
        {"rectangle", [](Canvas& c) { c.rectangle(1, 1, 7, 5); }},
        {"ellipse", [](Canvas& c) { c.ellipse(0, 0, 8, 6); }},
        {"coloured pen and brush",
         [](Canvas& c) {
             c.pen.color = Yellow;
             c.brush.color = clBlue;
             c.ellipse(1, 0, 7, 6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(8, 6);
        paintGrid(canvas, start);
        // The copy must keep its own pixels: the comparison after the first drawing fails if both
        // canvases shared them.
        const Canvas before = canvas;
        canvas.pen.mode = PenMode::NotXor;
        c.draw(canvas);
        // Without this check a drawing that did nothing would pass the restore test below.
        EXPECT_FALSE(samePixels(before, canvas)) << "drawing once changed nothing";
        c.draw(canvas);
        EXPECT_TRUE(samePixels(before, canvas));
    }
}

TEST(CanvasClipping, DrawingPastEveryEdgeMatchesTheSameDrawingOnALargerImage)
{
    // A 6x6 image sees the window (10, 10)..(16, 16) of a 30x30 one drawing the same shapes
    // shifted by 10: clipping must neither move nor drop a pixel, nor change the dot phase.
    struct Case {
        const char* name;
        std::function<void(Canvas&, int)> draw;  // offset added to every coordinate
    };
    // Line ends and shape corners run from -9 to 14, which an offset of 10 turns into 1..24, so
    // these drawings fit whole on the 30 x 30 image.
    const Case cases[] = {
        {"line from far left and above",
         [](Canvas& c, int o) {
             c.moveTo(-9 + o, -4 + o);
             c.lineTo(9 + o, 8 + o);
         }},
        {"line from far right and below",
         [](Canvas& c, int o) {
             c.moveTo(14 + o, 12 + o);
             c.lineTo(-3 + o, 1 + o);
         }},
        {"steep line off the top and bottom",
         [](Canvas& c, int o) {
             c.moveTo(1 + o, -8 + o);
             c.lineTo(4 + o, 13 + o);
         }},
        {"dotted line",
         [](Canvas& c, int o) {
             c.pen.style = PenStyle::Dot;
             c.moveTo(-7 + o, 2 + o);
             c.lineTo(12 + o, 4 + o);
         }},
        // Horizontal and vertical lines take a path of their own; clipped, their dots keep the
        // phase they have where they enter.
        {"dotted horizontal line leftwards past both sides",
         [](Canvas& c, int o) {
             // The line enters the image at x = 5, its step 5, which is the last pixel of a gap.
             // So x = 4..2 are a dash and x = 1..0 a gap again.
             c.pen.style = PenStyle::Dot;
             c.moveTo(10 + o, 3 + o);
             c.lineTo(-5 + o, 3 + o);
         }},
        {"dotted vertical line upwards past both ends",
         [](Canvas& c, int o) {
             // Going up from y = 8, row 5 is step 3: rows 5..3 are a gap and rows 2..0 a dash.
             c.pen.style = PenStyle::Dot;
             c.moveTo(2 + o, 8 + o);
             c.lineTo(2 + o, -4 + o);
         }},
        {"dotted vertical line downwards into the image",
         [](Canvas& c, int o) {
             // Two steps lie above the image, so row 0 is the last pixel of the first dash, rows
             // 1..3 are a gap, and the end at row 4 is left out.
             c.pen.style = PenStyle::Dot;
             c.moveTo(5 + o, -2 + o);
             c.lineTo(5 + o, 4 + o);
         }},
        {"horizontal line ending on the left edge",
         [](Canvas& c, int o) {
             // The end x = 1 is left out, so a single pixel at x = 0 remains on the image.
             c.moveTo(-6 + o, 0 + o);
             c.lineTo(1 + o, 0 + o);
         }},
        {"vertical line on the last column off the bottom",
         [](Canvas& c, int o) {
             // Rows 4 and 5 of the last column are lit; the rest falls below the image.
             c.moveTo(5 + o, 4 + o);
             c.lineTo(5 + o, 9 + o);
         }},
        {"rectangle over all edges",
         [](Canvas& c, int o) { c.rectangle(-2 + o, -3 + o, 8 + o, 9 + o); }},
        {"rectangle with its corner inside",
         [](Canvas& c, int o) { c.rectangle(-5 + o, -5 + o, 3 + o, 2 + o); }},
        {"ellipse over all edges",
         [](Canvas& c, int o) { c.ellipse(-4 + o, -2 + o, 9 + o, 8 + o); }},
        {"text from negative coordinates",
         [](Canvas& c, int o) { c.textOut(-3 + o, -4 + o, "Wg"); }},
        {"text off the right and bottom", [](Canvas& c, int o) { c.textOut(2 + o, 1 + o, "Mix"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas big(30, 30);
        Canvas small(6, 6);
        // Both canvases need the same colours, and none may be white: gaps, fills and text boxes
        // painted white would escape the search for changed pixels below.
        for (Canvas* canvas : {&big, &small}) {
            canvas->brush.color = clRed;
            canvas->font.color = clBlue;
        }
        small.takeDirty();
        c.draw(big, 10);
        c.draw(small, 0);
        EXPECT_TRUE(looksLike(small, test::grid::gridOf(big, 10, 10, 6, 6)));
        // Every colour drawn differs from the white start, so the dirty area is exactly the box
        // of the pixels that are no longer white.
        Rect changed{small.width(), small.height(), 0, 0};
        // The box starts inside out, left and top at the image size and right and bottom at 0, so
        // the first pixel found sets all four edges. A case that drew nothing on the small image
        // would leave it in that state.
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                if (small.pixel(x, y) != clWhite)
                    changed = Rect{std::min(changed.left, x), std::min(changed.top, y),
                                   std::max(changed.right, x + 1), std::max(changed.bottom, y + 1)};
        EXPECT_EQ(small.takeDirty(), changed);
    }
}

TEST(CanvasClipping, EveryLineNearTheImageKeepsItsPixelsWhenClipped)
{
    // Every line between two points of the 14 x 14 square about a 6 x 6 image, solid and dotted,
    // against the same line on an image large enough to hold it whole.
    constexpr int Offset = 5;
    // Counts the lines that changed the small image. There are 2 * 14^4 = 76,832 combinations, and
    // over 38,416 must count, so the comparison cannot pass by looking mostly at blank images.
    int drawn = 0;
    for (int style = 0; style < 2; ++style)
        for (int fy = -4; fy < 10; ++fy)
            for (int fx = -4; fx < 10; ++fx)
                for (int ty = -4; ty < 10; ++ty)
                    for (int tx = -4; tx < 10; ++tx) {
                        // Coordinates -4..9 become 1..14 here, so both ends of each line lie on
                        // this 16 x 16 image and its edges cut nothing off.
                        Canvas big(16, 16);
                        Canvas small(6, 6);
                        for (Canvas* canvas : {&big, &small}) {
                            canvas->pen.style = style == 0 ? PenStyle::Solid : PenStyle::Dot;
                            // A white gap could not be told from the untouched ground, either in
                            // the pixels or in the box worked out from them.
                            canvas->brush.color = clRed;
                        }
                        small.takeDirty();
                        big.moveTo(fx + Offset, fy + Offset);
                        big.lineTo(tx + Offset, ty + Offset);
                        small.moveTo(fx, fy);
                        small.lineTo(tx, ty);
                        Rect changed{};
                        for (int y = 0; y < 6; ++y)
                            for (int x = 0; x < 6; ++x) {
                                const Color expected = big.pixel(x + Offset, y + Offset);
                                // ASSERT stops at the first wrong pixel. The loops make millions
                                // of comparisons, and one mistake could otherwise flood the
                                // output.
                                ASSERT_EQ(small.pixel(x, y), expected)
                                    << "at (" << x << ", " << y << ") of the line (" << fx << ", "
                                    << fy << ") to (" << tx << ", " << ty << ")"
                                    << (style ? ", dotted" : "");
                                if (expected == clWhite)
                                    continue;
                                // Rows are visited from top to bottom, so the newest pixel's row
                                // gives the bottom edge without a maximum. Columns start again in
                                // each row and need both minimum and maximum.
                                changed = changed.isEmpty()
                                    ? Rect{x, y, x + 1, y + 1}
                                    : Rect{std::min(changed.left, x), std::min(changed.top, y),
                                           std::max(changed.right, x + 1), y + 1};
                            }
                        // For a line that misses the image, changed is still Rect{}, so nothing
                        // may have been marked dirty.
                        ASSERT_EQ(small.takeDirty(), changed)
                            << "the line (" << fx << ", " << fy << ") to (" << tx << ", " << ty
                            << ")";
                        drawn += changed.isEmpty() ? 0 : 1;
                    }
    // Most of the lines cross the image; the others must leave it alone.
    EXPECT_GT(drawn, 2 * 14 * 14 * 14 * 14 / 2);
}

TEST(CanvasClipping, ClippedLineKeepsItsPixels)
{
    Canvas canvas(5, 4);
    // The row is -1 + (x + 3) / 2: column 0 gives 0.5 and goes to row 0, column 1 gives 1, column
    // 2 gives 1.5 and also goes to row 1. Restarting the line at the image's edge with rounded
    // coordinates could shift these ties.
    canvas.moveTo(-3, -1);
    canvas.lineTo(7, 4);
    // Of (-3,-1)..(6,3) the image holds columns 0..4; ties at x = -2, 0, 2, 4 take the top row.
    EXPECT_TRUE(looksLike(canvas, {"#....", ".##..", "...##", "....."}));
    // Clipping affects the pixels alone; the pen keeps the requested end, off the image, so a
    // following line has the right slope.
    EXPECT_EQ(canvas.penPos(), (Point{7, 4}));
}

// The distance from Min to Max does not fit in an int, so lengths, slopes and clipping must be
// worked out in a wider type. Walking such a line pixel by pixel from its start would also take
// billions of steps.
TEST(CanvasClipping, CoordinatesAtTheEndsOfTheIntegerRange)
{
    constexpr int Min = std::numeric_limits<int>::min();
    constexpr int Max = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        Draw draw;
        std::vector<std::string> expected;
    };
    // The rectangle spans rows 1 and 2 alone, so both are outline and no red appears. The ellipse
    // is the opposite: the image sits near its centre, far from the outline, and is all fill.
    const Case cases[] = {
        {"diagonal through the image",
         [](Canvas& c) {
             c.moveTo(Min, Min);
             c.lineTo(Max, Max);
         },
         {"#....", ".#...", "..#..", "...#.", "....#"}},
        {"horizontal",
         [](Canvas& c) {
             c.moveTo(Min, 2);
             c.lineTo(Max, 2);
         },
         {".....", ".....", "#####", ".....", "....."}},
        // Row 0 lies just past the line's middle, so x is a hair above 1.5.
        {"steep, barely slanted",
         [](Canvas& c) {
             c.moveTo(1, Min);
             c.lineTo(2, Max);
         },
         {"..#..", "..#..", "..#..", "..#..", "..#.."}},
        {"rectangle",
         [](Canvas& c) { c.rectangle(Min, 1, Max, 3); },
         {".....", "#####", "#####", ".....", "....."}},
        {"ellipse",
         [](Canvas& c) { c.ellipse(Min, Min, Max, Max); },
         {"rrrrr", "rrrrr", "rrrrr", "rrrrr", "rrrrr"}},
        {"text",
         [](Canvas& c) {
             // Adding the text's width or height to Max would overflow an int. Text at either
             // extreme must leave the image as it was.
             c.textOut(Max, Max, "50");
             c.textOut(Min, Min, "50");
         },
         {".....", ".....", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(5, 5);
        canvas.brush.color = clRed;
        c.draw(canvas);
        EXPECT_TRUE(looksLike(canvas, c.expected));
    }
}

TEST(CanvasText, PaintsAnOpaqueBoxWhateverThePenMode)
{
    // Pen mode governs lines and shapes but not text, so the same checks must hold in all four
    // modes.
    for (PenMode mode : {PenMode::Copy, PenMode::White, PenMode::Black, PenMode::NotXor}) {
        SCOPED_TRACE(int(mode));
        Canvas canvas(60, 24);
        paintGrid(canvas, std::vector<std::string>(24, std::string(60, 'r')));
        canvas.pen.mode = mode;
        canvas.brush.color = Yellow;
        canvas.font.color = clBlack;
        // The hex escape takes in as many hex digits as follow it, so it stands last in the
        // string, where the closing quote ends it.
        const Size box = canvas.textExtent("Mix 57\xB0");
        ASSERT_GT(box.width, 20);
        ASSERT_EQ(box.height, 13);
        const Point pen = canvas.penPos();
        canvas.textOut(4, 5, "Mix 57\xB0");
        int ink = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const bool inBox = x >= 4 && x < 4 + box.width && y >= 5 && y < 5 + box.height;
                const Color p = canvas.pixel(x, y);
                // Three outcomes are allowed: red outside the box, and ink or background inside
                // it. A blended shade at a glyph's edge would fail, as would red showing through
                // the box.
                if (!inBox)
                    ASSERT_EQ(p, clRed) << "outside the box at " << x << ", " << y;
                else if (p == clBlack)
                    ++ink;
                else
                    ASSERT_EQ(p, Yellow) << "inside the box at " << x << ", " << y;
            }
        // Guards against a box filled with background but holding no glyphs, which the loop above
        // would accept.
        EXPECT_GT(ink, 30);
        EXPECT_EQ(canvas.penPos(), pen);
    }
}

TEST(CanvasText, SameTextSameFontSamePixelsWherePlaced)
{
    Canvas a(40, 20);
    Canvas b(40, 20);
    a.textOut(0, 0, "42");
    b.textOut(7, 3, "42");
    // Both canvases keep their default font, so the size measured on one holds for the other.
    const Size box = a.textExtent("42");
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x + 7, y + 3)) << x << ", " << y;
}

TEST(CanvasText, ColoursFollowEachCallForTheSameText)
{
    // The same text again in other colours: nothing of the earlier colours may come back.
    struct Step {
        Color ink;
        Color background;
    };
    // The last step repeats the first pair of colours after others were used, so a result kept
    // from an earlier call must match in colour as well as in text.
    const Step steps[] = {
        {clBlack, clWhite}, {clRed, Yellow}, {clBlue, clWhite}, {clBlack, clWhite}};
    // One canvas serves all steps, so each text has to cover the one before it completely.
    Canvas canvas(30, 15);
    // Measured once, because the steps change the colours and not the font.
    const Size box = canvas.textExtent("57");
    for (const Step& step : steps) {
        canvas.font.color = step.ink;
        canvas.brush.color = step.background;
        canvas.textOut(0, 0, "57");
        int ink = 0;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) {
                const Color p = canvas.pixel(x, y);
                ASSERT_TRUE(p == step.ink || p == step.background)
                    << "expected ink or background at " << x << ", " << y;
                ink += p == step.ink ? 1 : 0;
            }
        EXPECT_GT(ink, 10);
    }
}

TEST(CanvasText, BoldIsWiderAndEmptyTextDrawsNothing)
{
    Canvas canvas(80, 20);
    // Has to be measured before bold is set, as the extent follows the font in force at the call.
    const int regular = canvas.textExtent("Consistency").width;
    canvas.font.bold = true;
    EXPECT_GT(canvas.textExtent("Consistency").width, regular);
    canvas.takeDirty();
    canvas.textOut(3, 3, "");
    // An empty string has no box to paint, so not even a background column may be marked.
    EXPECT_TRUE(canvas.takeDirty().isEmpty());
    EXPECT_EQ(canvas.textExtent("").width, 0);
}

TEST(CanvasDirty, CoversWhatChangedAndNothingElse)
{
    struct Case {
        const char* name;
        Draw draw;
        Rect expected;
    };
    // Several drawings merge into one bounding box, which may hold untouched pixels: boxes at (1,
    // 1) and (10, 12) give {1, 1, 12, 15}. Parts beyond the 20 x 20 image are cut off, so a
    // rectangle reaching down to 40 ends at 20.
    const Case cases[] = {
        {"move only", [](Canvas& c) { c.moveTo(3, 3); }, Rect{}},
        {"line, end left out",
         [](Canvas& c) {
             // The last lit pixel is x = 7, where 3 + 5 / 3 = 4.67 rounds to row 5. So the right
             // edge is 8 and the bottom edge 6, though the end (8, 5) itself is unlit.
             c.moveTo(2, 3);
             c.lineTo(8, 5);
         },
         Rect{2, 3, 8, 6}},
        {"line off the image",
         [](Canvas& c) {
             c.moveTo(-5, 1);
             c.lineTo(-1, 9);
         },
         Rect{}},
        {"clipped rectangle", [](Canvas& c) { c.rectangle(-4, 6, 5, 40); }, Rect{0, 6, 5, 20}},
        {"two shapes",
         [](Canvas& c) {
             c.ellipse(1, 1, 3, 3);
             c.rectangle(10, 12, 12, 15);
         },
         Rect{1, 1, 12, 15}},
        {"ellipses in two boxes",
         [](Canvas& c) {
             // The repeated ellipse must not disturb the area, and the third, of another size,
             // must extend it to its own box.
             c.ellipse(1, 1, 5, 5);
             c.ellipse(1, 1, 5, 5);
             c.ellipse(12, 2, 18, 9);
         },
         Rect{1, 1, 18, 9}},
        {"line entering through the top",
         [](Canvas& c) {
             // The row is -3 + x / 2. At x = 5 it is -0.5, and the tie goes up to row -1, off the
             // image; x = 6 is the first visible pixel. At x = 11 the tie 2.5 goes to row 2, so
             // the bottom edge is 3.
             c.moveTo(0, -3);
             c.lineTo(12, 3);
         },
         Rect{6, 0, 12, 3}},
        {"vertical line upwards, clipped at both ends",
         [](Canvas& c) {
             c.moveTo(4, 25);
             c.lineTo(4, -3);
         },
         Rect{4, 0, 5, 20}},
        {"horizontal line leftwards, end left out",
         [](Canvas& c) {
             // Leftwards the omitted end is on the left: x = 9..4 are lit, hence left = 4 and
             // right = 10.
             c.moveTo(9, 2);
             c.lineTo(3, 2);
         },
         Rect{4, 2, 10, 3}},
        {"dotted horizontal line, gaps included",
         [](Canvas& c) {
             // On the image, x = 0 ends the first dash, x = 1..3 are a gap painted white on white,
             // and x = 4 starts the next dash.
             c.pen.style = PenStyle::Dot;
             c.moveTo(-2, 7);
             c.lineTo(5, 7);
         },
         Rect{0, 7, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(20, 20);
        EXPECT_EQ(canvas.takeDirty(), (Rect{0, 0, 20, 20})) << "a new canvas is all to be shown";
        c.draw(canvas);
        EXPECT_EQ(canvas.takeDirty(), c.expected);
        // Taking the area also clears it, so a second call with no drawing between must return an
        // empty one.
        EXPECT_TRUE(canvas.takeDirty().isEmpty());
    }
}

// The whole box counts, background included, even where white is painted on white. This differs
// from the clipping test, which derives the area from pixels that are no longer white.
TEST(CanvasDirty, TextMarksItsClippedBox)
{
    Canvas canvas(30, 10);
    canvas.takeDirty();
    const Size box = canvas.textExtent("12");
    // Two rows of the box lie above the image, so box.height - 2 rows remain, limited to the
    // canvas height of 10; the width is likewise limited at column 30.
    canvas.textOut(20, -2, "12");
    EXPECT_EQ(canvas.takeDirty(),
              (Rect{20, 0, std::min(20 + box.width, 30), std::min(box.height - 2, 10)}));
}

}  // namespace
}  // namespace konsivo
