// The time graph: where its lines, labels and curve land on Image1 (384 x 177), looked at in
// pixels. Glyph shapes are the font's business; the checks look at colours inside and around the
// box that the text's extent gives.

#include "display/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace konsivo {
namespace {

constexpr int W = Image1Width;
constexpr int H = Image1Height;
constexpr int AxisY = 165;  // pixel row of graph y 0
constexpr int OriginX = 15;

struct Span {
    int from;  // first pixel along the line
    int to;  // one past the last
};

std::vector<Color> column(const Canvas& c, int x, Span rows)
{
    std::vector<Color> out;
    for (int y = rows.from; y < rows.to; ++y)
        out.push_back(c.pixel(x, y));
    return out;
}

std::vector<Color> row(const Canvas& c, int y, Span cols)
{
    std::vector<Color> out;
    for (int x = cols.from; x < cols.to; ++x)
        out.push_back(c.pixel(x, y));
    return out;
}

// Dotted: the colour comes in runs of at most three pixels and covers roughly half the span.
testing::AssertionResult isDotted(const std::vector<Color>& line, Color colour)
{
    int on = 0;
    int run = 0;
    int longest = 0;
    for (Color p : line) {
        run = p == colour ? run + 1 : 0;
        on += p == colour;
        longest = std::max(longest, run);
    }
    const int n = static_cast<int>(line.size());
    if (longest <= 3 && on * 3 >= n && on * 3 <= 2 * n)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected a dotted line, got " << on << " of " << n
                                       << " pixels in the colour, longest run " << longest;
}

testing::AssertionResult isSolid(const std::vector<Color>& line, Color colour)
{
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] != colour)
            return testing::AssertionFailure()
                << "expected a solid line, pixel " << i << " is " << std::hex << line[i];
    return testing::AssertionSuccess();
}

int countColour(const Canvas& c, Rect r, Color colour, int skipColumn = -1)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += x != skipColumn && c.pixel(x, y) == colour;
    return n;
}

int countColourEverywhere(const Canvas& c, Color colour)
{
    return countColour(c, {0, 0, c.width(), c.height()}, colour);
}

// Text in its colour where its extent puts it: in the rows of its box, the pixels of that colour
// near the box begin within its first two columns and end inside it. A label a pixel too far left
// or anywhere to the right fails; lines of the colour that cross the box are left out by column.
testing::AssertionResult labelAt(Canvas& c, int x, int y, const std::string& text, Color colour,
                                 int skipColumn = -1)
{
    const Size ext = c.textExtent(text);
    int left = INT_MAX;
    int right = INT_MIN;
    for (int py = y; py < y + ext.height; ++py)
        for (int px = x - 8; px < x + ext.width + 8; ++px)
            if (px != skipColumn && c.pixel(px, py) == colour) {
                left = std::min(left, px);
                right = std::max(right, px);
            }
    if (left >= x && left <= x + 2 && right < x + ext.width)
        return testing::AssertionSuccess();
    if (left == INT_MAX)
        return testing::AssertionFailure()
            << "label \"" << text << "\" at (" << x << ", " << y << "): no pixel in its colour";
    return testing::AssertionFailure()
        << "label \"" << text << "\" expected at (" << x << ", " << y << "), " << ext.width
        << " wide; its colour spans x " << left << " to " << right;
}

class GraphTest : public testing::Test {
protected:
    FormState form;
    Canvas& image = form.Image1;
};

// Degree 2, time controls 30 and 60 seconds, level 80.
TEST_F(GraphTest, RunRedrawPlacesTimeControlsLevelLineAndGrid)
{
    RedrawGraphForRun(form, 2, 30, 60, 80);

    struct Vertical {
        int x;
        Color colour;
    };
    for (const Vertical& v : {Vertical{135, clRed}, Vertical{255, clBlue}}) {
        SCOPED_TRACE(v.x);
        // Above and below the level line, which crosses both in red.
        for (Span rows : {Span{16, 84}, Span{87, AxisY}}) {
            EXPECT_TRUE(isDotted(column(image, v.x, rows), v.colour));
            EXPECT_EQ(countColour(image, {v.x - 1, rows.from, v.x, rows.to}, v.colour), 0);
            EXPECT_EQ(countColour(image, {v.x + 1, rows.from, v.x + 2, rows.to}, v.colour), 0);
        }
    }
    EXPECT_TRUE(labelAt(image, 130, 167, "30", clRed, 135));
    EXPECT_TRUE(labelAt(image, 250, 167, "60", clBlue, 255));

    EXPECT_TRUE(isDotted(row(image, 85, {OriginX, W}), clRed));
    EXPECT_EQ(countColour(image, {150, 84, 250, 85}, clRed), 0);
    EXPECT_EQ(countColour(image, {150, 86, 250, 87}, clRed), 0);
    EXPECT_TRUE(labelAt(image, 364, 73, "S2", clRed));

    // The time axis is solid from 3 units left of the origin; only the two control lines cross it.
    for (Span s : {Span{12, 135}, Span{136, 255}, Span{256, W}})
        EXPECT_TRUE(isSolid(row(image, AxisY, s), clSilver)) << s.from;
    // Minor ticks: one pixel right above the axis, every fourth column from the origin.
    for (int x = OriginX; x < W; ++x) {
        if (x == 135 || x == 255)
            continue;
        EXPECT_EQ(image.pixel(x, AxisY - 1), (x - OriginX) % 4 == 0 ? clSilver : clWhite) << x;
    }
    EXPECT_EQ(image.pixel(OriginX + 4, AxisY - 2), clWhite);

    EXPECT_EQ(image.penPos(), (Point{OriginX, AxisY}));
    EXPECT_EQ(image.pen.style, PenStyle::Solid);
}

TEST_F(GraphTest, GridLinesAndLabelsOfBothRedraws)
{
    for (bool run : {true, false}) {
        SCOPED_TRACE(run ? "run" : "setting");
        if (run)
            RedrawGraphForRun(form, 1, 0, 0, 0);
        else
            RedrawGraphForSetting(form, 1, 0, 0);
        // Time grid every 60 pixels, labelled every 15 seconds, 5 pixels left of its line.
        for (int i = 1; i <= 6; ++i) {
            const int x = OriginX + 60 * i;
            EXPECT_TRUE(isDotted(column(image, x, {16, 60}), clSilver)) << x;
            EXPECT_TRUE(labelAt(image, 10 + 60 * i, 167, std::to_string(15 * i), clGray, x));
        }
        // The value lines above the axis, labels top-down from 150 at row 0.
        for (int y : {15, 65, 115})
            EXPECT_TRUE(isDotted(row(image, y, {12, 70}), clSilver)) << y;
        EXPECT_EQ(image.pixel(11, 65), clWhite);
        for (int i = 0; i <= 3; ++i)
            EXPECT_TRUE(labelAt(image, 1, 50 * i, std::to_string(150 - 50 * i), clGray));
    }
}

TEST_F(GraphTest, RedrawClearsCurveAndLabels)
{
    RedrawGraphForRun(form, 1, 10, 20, 40);
    for (int x = 1; x <= 50; ++x)
        DrawCurveSegment(form, x, 100);
    DrawMarkLabel(form, clGreen, 100, 12);
    ASSERT_GT(countColourEverywhere(image, clBlack), 40);

    RedrawGraphForSetting(form, 4, 0, 30);
    EXPECT_EQ(countColourEverywhere(image, clBlack), 0);
    EXPECT_EQ(countColourEverywhere(image, clGreen), 0);
    EXPECT_EQ(countColourEverywhere(image, clBlue), 0);
}

// Level bar 3 moved to 45: grid with a dotted axis, no minor ticks, the one level line.
TEST_F(GraphTest, SettingRedrawForLevelBar)
{
    RedrawGraphForRun(form, 2, 30, 60, 80);
    RedrawGraphForSetting(form, 3, 0, 45);

    EXPECT_TRUE(isDotted(row(image, 120, {OriginX, W}), clRed));
    EXPECT_TRUE(labelAt(image, 344, 108, "S3=45", clRed));
    EXPECT_TRUE(isDotted(row(image, AxisY, {12, W}), clSilver));
    for (int x = OriginX + 1; x < W; ++x) {
        if ((x - OriginX) % 60 == 0)
            continue;
        EXPECT_EQ(image.pixel(x, AxisY - 1), clWhite) << x;
    }
    // Red only on the level line and its label; nothing blue.
    EXPECT_EQ(countColour(image, {0, 0, W, 108}, clRed), 0);
    EXPECT_EQ(countColour(image, {0, 121, W, H}, clRed), 0);
    EXPECT_EQ(countColourEverywhere(image, clBlue), 0);
    EXPECT_EQ(image.penPos(), (Point{OriginX, AxisY}));
    EXPECT_EQ(image.pen.style, PenStyle::Solid);
}

// TrackBar7 moved to 20 seconds; TrackBar6 gives the same in red.
TEST_F(GraphTest, SettingRedrawForTimeBar)
{
    struct Case {
        int bar;
        Color colour;
        Color absent;
    };
    for (const Case& c : {Case{7, clBlue, clRed}, Case{6, clRed, clBlue}}) {
        SCOPED_TRACE(c.bar);
        RedrawGraphForSetting(form, c.bar, 20, 77);
        EXPECT_TRUE(isDotted(column(image, 95, {16, AxisY}), c.colour));
        EXPECT_TRUE(labelAt(image, 100, 154, "20", c.colour, 95));
        EXPECT_EQ(countColour(image, {0, 0, 95, H}, c.colour), 0);
        EXPECT_EQ(countColourEverywhere(image, c.absent), 0);
        // Above the label only the line has the colour: the level argument of a time bar draws
        // nothing.
        EXPECT_EQ(countColour(image, {0, 0, W, 150}, c.colour, 95), 0);
    }
}

// Label 57/30: its opaque white box stands at (140, 90) and blanks what lies under it.
TEST_F(GraphTest, MarkLabelBoxPosition)
{
    image.brush.color = clSilver;
    image.rectangle(0, 0, W, H);
    image.brush.color = clWhite;

    DrawMarkLabel(form, clRed, 57, 30);

    const Size ext = image.textExtent("57/30");
    ASSERT_GT(ext.width, 0);
    ASSERT_GT(ext.height, 0);
    const Rect box{140, 90, 140 + ext.width, 90 + ext.height};
    EXPECT_GT(countColour(image, box, clRed), 0);
    EXPECT_EQ(countColour(image, box, clSilver), 0);
    EXPECT_GT(countColour(image, box, clWhite), 0);
    for (int y = box.top - 1; y <= box.bottom; ++y) {
        EXPECT_EQ(image.pixel(box.left - 1, y), clSilver) << y;
        EXPECT_EQ(image.pixel(box.right, y), clSilver) << y;
    }
    for (int x = box.left; x < box.right; ++x) {
        EXPECT_EQ(image.pixel(x, box.top - 1), clSilver) << x;
        EXPECT_EQ(image.pixel(x, box.bottom), clSilver) << x;
    }
}

TEST_F(GraphTest, CurveContinuesFromLastPointAfterEndMark)
{
    RedrawGraphForRun(form, 1, 80, 90, 10);
    for (int x = 1; x <= 2; ++x)
        DrawCurveSegment(form, x, 70);
    DrawEndMark(form, 70, 10, 2);

    EXPECT_TRUE(isDotted(column(image, 55, {16, AxisY}), clGreen));
    EXPECT_TRUE(labelAt(image, 60, 77, "70/10", clGreen, 55));
    EXPECT_EQ(image.penPos(), (Point{17, 95}));
    EXPECT_EQ(image.pen.style, PenStyle::Solid);

    DrawCurveSegment(form, 3, 70);
    // The segments from the origin rise to (16, 95); the last one starts at (17, 95) and, like
    // every line, leaves out its end pixel.
    EXPECT_EQ(image.pixel(16, 95), clBlack);
    EXPECT_EQ(image.pixel(17, 95), clBlack);
    EXPECT_EQ(image.pixel(18, 95), clWhite);
    EXPECT_EQ(countColour(image, {19, 0, W, H}, clBlack), 0);
}

TEST_F(GraphTest, LevelZeroLiesOnTheTimeAxis)
{
    RedrawGraphForRun(form, 1, 30, 60, 0);
    EXPECT_TRUE(isDotted(row(image, AxisY, {OriginX, W}), clRed));
    EXPECT_TRUE(labelAt(image, 364, 153, "S1", clRed));
    EXPECT_EQ(countColour(image, {OriginX, AxisY - 1, 130, AxisY}, clRed), 0);
}

TEST_F(GraphTest, CurveAboveTheImageIsClipped)
{
    RedrawGraphForRun(form, 1, 80, 90, 10);
    DrawCurveSegment(form, 1, 200);  // pixel (16, -35): off the top
    EXPECT_GT(countColour(image, {OriginX, 0, OriginX + 2, 3}, clBlack), 0);
    DrawCurveSegment(form, 2, 200);
    DrawCurveSegment(form, 3, 165);  // back to row 0 exactly: its first pixels stay off-image
    EXPECT_EQ(countColour(image, {17, 0, 18, H}, clBlack), 0);
    DrawCurveSegment(form, 4, 100);
    EXPECT_GT(countColour(image, {18, 0, 19, 66}, clBlack), 0);
}

// Values and seconds as large as a 32-bit integer holds never overflow, and what lies far off
// the image leaves it alone.
TEST_F(GraphTest, ExtremeValuesDrawOffTheImage)
{
    RedrawGraphForRun(form, 1, 80, 90, INT32_MAX);
    // No level line and no label: red only on time control 1 and its label under the axis.
    EXPECT_EQ(countColour(image, {0, 0, W, AxisY + 1}, clRed, 335), 0);

    const std::vector<Color> before = image.pixels();
    DrawCurveSegment(form, 1, INT32_MAX);  // straight up from the origin
    DrawCurveSegment(form, 2, INT32_MIN);  // straight down through the whole image
    DrawMarkLabel(form, clRed, INT32_MIN, INT32_MAX);
    DrawMarkLabel(form, clRed, INT32_MAX, INT32_MIN);
    DrawEndMark(form, INT32_MAX, INT32_MAX, INT32_MAX);
    int changedElsewhere = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < OriginX || x > OriginX + 2)
                changedElsewhere += image.pixel(x, y) != before[std::size_t(y) * W + x];
    EXPECT_EQ(changedElsewhere, 0);
    EXPECT_GT(countColour(image, {OriginX + 1, 0, OriginX + 3, H}, clBlack), H / 2);

    RedrawGraphForSetting(form, 2, 0, INT32_MIN);
    EXPECT_EQ(countColourEverywhere(image, clRed), 0);
    EXPECT_EQ(countColourEverywhere(image, clBlack), 0);
}

TEST_F(GraphTest, MappingOfGraphPoints)
{
    struct Case {
        std::int64_t x, y;
        Point pixel;
    };
    const Case cases[] = {
        {0, 0, {15, 165}},
        {-3, 150, {12, 15}},
        {120, 80, {135, 85}},
        {0, H, {15, -12}},
        {INT32_MAX, INT32_MIN, {1 << 15, 1 << 15}},  // far off, held at the bound
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphToPixel(image, c.x, c.y), c.pixel) << c.x << ", " << c.y;
}

}  // namespace
}  // namespace konsivo
