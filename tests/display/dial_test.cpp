#include "display/dial.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/pixel_grid.h"
#include "canvas/stem_widths.h"
#include "form/form_state.h"

namespace konsivo {
namespace {

using test::grid::samePixels;
using test::grid::stemWidths;

// Pixels a line from `from` to `to` lights, by the canvas's own rules.
std::vector<Point> linePixels(Point from, Point to)
{
    Canvas scratch(Image2Width, Image2Height);
    scratch.moveTo(from.x, from.y);
    scratch.lineTo(to.x, to.y);
    std::vector<Point> lit;
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x)
            if (scratch.pixel(x, y) == clBlack)
                lit.push_back(Point{x, y});
    return lit;
}

bool inside(const Rect& r, Point p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Every pixel of the line from..to is black on the image, except under the given boxes.
::testing::AssertionResult lineDrawn(const Canvas& image, Point from, Point to,
                                     const std::vector<Rect>& covered = {})
{
    const std::vector<Point> lit = linePixels(from, to);
    if (lit.empty())
        return ::testing::AssertionFailure() << "the line lights no pixel";
    for (Point p : lit) {
        bool hidden = false;
        for (const Rect& r : covered)
            hidden = hidden || inside(r, p);
        if (!hidden && image.pixel(p.x, p.y) != clBlack)
            return ::testing::AssertionFailure()
                << "line (" << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y
                << "): expected black at (" << p.x << ", " << p.y << ") got 0x" << std::hex
                << image.pixel(p.x, p.y);
    }
    return ::testing::AssertionSuccess();
}

Font labelFont(int size)
{
    Font f;
    f.name = "smallfont";
    f.size = size;
    f.bold = true;  // the needle's drawing left the style bold
    return f;
}

Rect textBox(Point at, const std::string& text, const Font& font)
{
    Canvas scratch(1, 1);
    scratch.font = font;
    const Size s = scratch.textExtent(text);
    return Rect{at.x, at.y, at.x + s.width, at.y + s.height};
}

// The label's box on the image holds exactly that text drawn at that corner, nothing else.
::testing::AssertionResult labelAt(const Canvas& image, Point at, const std::string& text,
                                   const Font& font)
{
    Canvas expected(image.width(), image.height());
    expected.font = font;
    expected.textOut(at.x, at.y, text);
    const Rect box = textBox(at, text, font);
    int ink = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
                continue;
            if (image.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure()
                    << "label \"" << text << "\" at (" << at.x << ", " << at.y << "): at (" << x
                    << ", " << y << ") expected 0x" << std::hex << expected.pixel(x, y) << " got 0x"
                    << image.pixel(x, y);
            ink += image.pixel(x, y) == clBlack ? 1 : 0;
        }
    if (ink == 0)
        return ::testing::AssertionFailure() << "label \"" << text << "\" has no ink on the image";
    return ::testing::AssertionSuccess();
}

// How many black pixels lie farther than `radius` from the dial's centre.
int blackBeyond(const Canvas& image, double radius)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == clBlack && std::hypot(x - 100, y - 90) > radius)
                ++n;
    return n;
}

struct MajorTick {
    int value;
    Point from;
    Point to;
    Point labelAt;
    const char* label;
    int labelWidth;  // of the label's opaque box, one line high
};

// The scale of 100 as it must come out. A label's box starts at its anchor and is as wide as its
// text in the bold 8-point face: a blank 4 pixels, a digit 7.
const MajorTick ScaleOf100[] = {
    {0, {73, 155}, {70, 163}, {60, 163}, " 0", 11},
    {10, {43, 131}, {36, 136}, {23, 134}, "10", 14},
    {20, {30, 95}, {21, 96}, {6, 91}, "20", 14},
    {30, {38, 58}, {30, 54}, {16, 45}, "30", 14},
    {40, {63, 30}, {59, 23}, {48, 12}, "40", 14},
    {50, {100, 20}, {100, 11}, {94, -1}, "50", 14},
    {60, {137, 30}, {141, 23}, {140, 12}, "60", 14},
    {70, {162, 58}, {170, 54}, {172, 45}, "70", 14},
    {80, {170, 95}, {179, 96}, {182, 91}, "80", 14},
    {90, {157, 131}, {164, 136}, {165, 134}, "90", 14},
    {100, {127, 155}, {130, 163}, {128, 163}, "100", 21},
};

constexpr int LineHeight = 13;  // of the 8-point face, bold or not
constexpr Point CaptionAt{72, 100};
constexpr int CaptionWidth = 71;  // "Consistency" in the bold 8-point face

// The widths of the vertical strokes of the black pixels inside a box of the image.
std::vector<int> stemsIn(const Canvas& image, const Rect& box)
{
    const int left = std::max(box.left, 0);
    const int top = std::max(box.top, 0);
    const int right = std::min(box.right, image.width());
    const int bottom = std::min(box.bottom, image.height());
    return stemWidths(right - left, bottom - top,
                      [&](int x, int y) { return image.pixel(left + x, top + y) == clBlack; });
}

TEST(dialSteps, NormalisesTheFullScale)
{
    struct Case {
        int fullScale;
        int steps;
    };
    const Case cases[] = {
        {100, 100},  {10, 100},  {2, 200}, {33, 165}, {250, 50}, {225, 225},
        {3000, 120}, {201, 201}, {1, 100}, {20, 200}, {21, 105}, {200, 200},
        {10000, 80}, {0, 0},     {-5, 0},  // no scale at all, rather than a loop that never ends
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialSteps(c.fullScale), c.steps) << "full scale " << c.fullScale;
}

TEST(dialLabel, FormatsByTheRangeOfTheFullScale)
{
    struct Case {
        int fullScale;
        double value;
        const char* label;
    };
    const Case cases[] = {
        {10, 0.0, "0.0"},      {10, 10.0, "10.0"},   {2, 0.2, "0.2"},
        {1, 0.05, "0.1"},  // 0.05 lies above a half
        {100, 0.0, " 0"},      {100, 100.0, "100"},  {11, 2.2, " 2"},
        {100, 2.5, " 2"},  // ties go to even
        {250, 0.0, "  0"},     {250, 50.0, " 50"},   {1000, 1000, "1000"},
        {5000, 500.0, " 500"}, {10000, 0.0, "   0"}, {10001, 100.0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialLabel(c.fullScale, c.value), c.label) << c.fullScale << " / " << c.value;
}

class DialTest : public ::testing::Test {
protected:
    FormState form;
};

TEST_F(DialTest, ScaleOf100HasElevenMajorTicksWithTheirLabels)
{
    DrawDial(form, 100);
    std::vector<Rect> labelBoxes;
    for (const MajorTick& t : ScaleOf100)
        labelBoxes.push_back(textBox(t.labelAt, t.label, labelFont(8)));
    for (const MajorTick& t : ScaleOf100) {
        SCOPED_TRACE(t.value);
        EXPECT_EQ(
            textBox(t.labelAt, t.label, labelFont(8)),
            (Rect{t.labelAt.x, t.labelAt.y, t.labelAt.x + t.labelWidth, t.labelAt.y + LineHeight}));
        EXPECT_EQ(form.Image2.pixel(t.from.x, t.from.y), clBlack);
        EXPECT_TRUE(lineDrawn(form.Image2, t.from, t.to, labelBoxes));
        // The label "50" stands one row above the image: its top row is cut off.
        EXPECT_TRUE(labelAt(form.Image2, t.labelAt, t.label, labelFont(8)));
    }
}

TEST_F(DialTest, LabelBoxesHideTheTickPixelsUnderThem)
{
    // Each label is drawn after its tick, on an opaque box: the boxes of "40" and "60" reach
    // down over the last pixel their ticks light.
    DrawDial(form, 100);
    struct Case {
        int value;
        Point hidden;
        Point shown;  // the tick's pixel next to it, outside the box
    };
    const Case cases[] = {{40, {60, 24}, {61, 26}}, {60, {140, 24}, {139, 26}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const MajorTick& t = ScaleOf100[c.value / 10];
        const std::vector<Point> lit = linePixels(t.from, t.to);
        ASSERT_NE(std::find(lit.begin(), lit.end(), c.hidden), lit.end());
        ASSERT_NE(std::find(lit.begin(), lit.end(), c.shown), lit.end());
        EXPECT_EQ(form.Image2.pixel(c.hidden.x, c.hidden.y), clWhite);
        EXPECT_EQ(form.Image2.pixel(c.shown.x, c.shown.y), clBlack);
    }
}

TEST_F(DialTest, CaptionAndLabelsReadAsBold)
{
    // As the operator sees them: every upright stroke of the caption and of the labels is two
    // pixels wide on the image. The needle stands clear of the caption.
    form.NeedleAngle = needleAngleFor(75);
    DrawDial(form, 100);
    DrawDial(form, 100);  // the caption in the labels' face, as after every update
    struct Text {
        Point at;
        const char* text;
        int width;
    };
    std::vector<Text> texts{{CaptionAt, "Consistency", CaptionWidth}};
    for (const MajorTick& t : ScaleOf100)
        texts.push_back(Text{t.labelAt, t.label, t.labelWidth});
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        const Rect box{t.at.x, t.at.y, t.at.x + t.width, t.at.y + LineHeight};
        EXPECT_EQ(textBox(t.at, t.text, labelFont(8)), box);
        const std::vector<int> stems = stemsIn(form.Image2, box);
        ASSERT_FALSE(stems.empty());
        for (int w : stems)
            EXPECT_EQ(w, 2);
    }
}

TEST_F(DialTest, MinorTicksAreShort)
{
    DrawDial(form, 100);
    struct Case {
        int value;
        Point from;
        Point to;
        Point beyond;  // where a major tick would go on
    };
    const Case cases[] = {{1, {70, 153}, {68, 156}, {67, 158}},
                          {99, {130, 153}, {132, 156}, {133, 158}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(lineDrawn(form.Image2, c.from, c.to));
        EXPECT_EQ(form.Image2.pixel(c.beyond.x, c.beyond.y), clWhite);
    }
}

TEST_F(DialTest, LabelsForOtherFullScales)
{
    // Both scales put their major ticks where the scale of 100 has them (every tenth of 100
    // steps, every fifth of the sweep for the 50 steps of 250).
    struct Case {
        int fullScale;
        int fontSize;
        std::vector<std::pair<int, std::string>> labels;  // index into the scale of 100, text
    };
    const Case cases[] = {
        {10,
         8,
         {{0, "0.0"},
          {1, "1.0"},
          {2, "2.0"},
          {3, "3.0"},
          {4, "4.0"},
          {5, "5.0"},
          {6, "6.0"},
          {7, "7.0"},
          {8, "8.0"},
          {9, "9.0"},
          {10, "10.0"}}},
        {250, 7, {{0, "  0"}, {2, " 50"}, {4, "100"}, {6, "150"}, {8, "200"}, {10, "250"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullScale);
        FormState f;
        DrawDial(f, c.fullScale);
        for (const auto& [index, text] : c.labels)
            EXPECT_TRUE(labelAt(f.Image2, ScaleOf100[index].labelAt, text, labelFont(c.fontSize)));
        EXPECT_EQ(f.Image2.font.size, c.fontSize);
        EXPECT_EQ(f.Image2.font.name, "smallfont");
    }
}

TEST_F(DialTest, AboveTenThousandMajorTicksHaveNoText)
{
    DrawDial(form, 20000);
    // Major ticks reach radius 79; labels would stand beyond it.
    EXPECT_EQ(blackBeyond(form.Image2, 81), 0);
    EXPECT_EQ(form.Image2.font.size, 8) << "the size stays as the needle left it";
    FormState labelled;
    DrawDial(labelled, 100);
    EXPECT_GT(blackBeyond(labelled.Image2, 81), 50);
}

TEST_F(DialTest, NeedleRunsFromTailToTip)
{
    struct Case {
        double value;
        Point tail;
        Point tip;
        bool tipFree;  // nothing else is drawn on the tip pixel
    };
    const Case cases[] = {
        {0, {104, 81}, {73, 155}, false},   {50, {100, 100}, {100, 20}, false},
        {100, {96, 81}, {127, 155}, false}, {-10, {98, 80}, {111, 159}, true},
        {110, {102, 80}, {89, 159}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FormState f;
        DrawDial(f, 100);
        ShowConsistency(f, c.value);
        EXPECT_EQ(f.Image2.pixel(c.tail.x, c.tail.y), clBlack);
        EXPECT_TRUE(lineDrawn(f.Image2, c.tail, c.tip));
        if (c.tipFree) {
            EXPECT_EQ(f.Image2.pixel(c.tip.x, c.tip.y), clWhite) << "the end pixel is left out";
        }
        EXPECT_EQ(f.Image2.pen.mode, PenMode::Black);
    }
}

TEST_F(DialTest, UpdateErasesTheOldNeedle)
{
    DrawDial(form, 100);
    ShowConsistency(form, 100);
    // The needle at 0 ran from (104, 81) to (73, 155); outside the hub and the caption nothing of
    // it is left. Its last pixels lie on the scale's zero tick, which stays.
    const Rect hub{98, 88, 102, 92};
    const Rect caption = textBox(Point{72, 100}, "Consistency", labelFont(8));
    for (Point p : linePixels(Point{104, 81}, Point{73, 155})) {
        if (inside(hub, p) || inside(caption, p) || std::hypot(p.x - 100, p.y - 90) >= 69.5)
            continue;
        EXPECT_EQ(form.Image2.pixel(p.x, p.y), clWhite) << p.x << ", " << p.y;
    }
}

TEST_F(DialTest, ShowConsistencyLimitsAndColours)
{
    struct Case {
        double value;
        const char* text;
        Color color;
        double needleAs;  // the value whose needle is shown
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {110, "110", clBlack, 110},     {111, "110", clLime, 110}, {1e9, "110", clLime, 110},
        {0, "0", clBlack, 0},           {-1, "-1", clRed, -1},     {-10, "-10", clRed, -10},
        {-11, "-10", clPurple, -10},    {57, "57", clBlack, 57},   {108.5, "108", clBlack, 108.5},
        {109.5, "110", clBlack, 109.5}, {-0.4, "0", clRed, -0.4},  {nan, "-10", clPurple, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FormState shown;
        DrawDial(shown, 100);
        ShowConsistency(shown, c.value);
        EXPECT_EQ(shown.LabelKonz.text, c.text);
        EXPECT_EQ(shown.LabelKonz.color, c.color);
        EXPECT_EQ(shown.NeedleAngle, needleAngleFor(c.needleAs));

        FormState reference;
        DrawDial(reference, 100);
        ShowConsistency(reference, c.needleAs);
        EXPECT_TRUE(samePixels(reference.Image2, shown.Image2));
    }
}

TEST_F(DialTest, SameValueTwiceLeavesTheSameImageAsOnce)
{
    for (double v : {0.0, 37.0, -10.0, 110.0, 64.0}) {
        SCOPED_TRACE(v);
        FormState once;
        DrawDial(once, 100);
        ShowConsistency(once, 20);
        ShowConsistency(once, v);
        FormState twice;
        DrawDial(twice, 100);
        ShowConsistency(twice, 20);
        ShowConsistency(twice, v);
        ShowConsistency(twice, v);
        EXPECT_TRUE(samePixels(once.Image2, twice.Image2));
    }
}

TEST_F(DialTest, TheLabelsTextIsWrittenOnlyWhenItsNumberChanges)
{
    DrawDial(form, 100);
    ShowConsistency(form, 57);
    const std::uint64_t writes = form.LabelKonz.text.writes();
    // 57.4 rounds to the number shown; only the colour is set again.
    for (const double v : {57.0, 57.4, 56.6})
        ShowConsistency(form, v);
    EXPECT_EQ(form.LabelKonz.text.writes(), writes);
    ShowConsistency(form, 58);
    EXPECT_EQ(form.LabelKonz.text, "58");
    EXPECT_EQ(form.LabelKonz.text.writes(), writes + 1);
    // A text written by other hands is put right at the next showing, also of the same number.
    form.LabelKonz.text = "LabelKonz";
    ShowConsistency(form, 58);
    EXPECT_EQ(form.LabelKonz.text, "58");
    // Off the range in both directions: the limit's number, in the limit's colour.
    ShowConsistency(form, 200);
    EXPECT_EQ(form.LabelKonz.text, "110");
    EXPECT_EQ(form.LabelKonz.color, clLime);
    ShowConsistency(form, 110);
    EXPECT_EQ(form.LabelKonz.text, "110");
    EXPECT_EQ(form.LabelKonz.color, clBlack);
}

TEST_F(DialTest, UpdatesLeaveNoTraceOfEarlierNeedles)
{
    // A dial that has seen many values looks like a fresh dial drawn at the last one: the
    // caption, the hub and the scale are whole wherever a needle passed.
    DrawDial(form, 100);
    for (double v : {30.0, 70.0, -5.0, 111.0, 50.0, 12.0, 88.0})
        ShowConsistency(form, v);
    FormState fresh;
    fresh.NeedleAngle = form.NeedleAngle;
    DrawDial(fresh, 100);
    DrawDial(fresh, 100);  // the second one draws its caption in the labels' face, as updates do
    EXPECT_TRUE(samePixels(fresh.Image2, form.Image2));
}

TEST_F(DialTest, RedrawShowsTheNeedleWhereTheLastUpdatePutIt)
{
    DrawDial(form, 100);
    ShowConsistency(form, 30);
    ShowConsistency(form, 70);
    DrawDial(form, 100);
    EXPECT_EQ(form.NeedleAngle, needleAngleFor(70));
    EXPECT_TRUE(lineDrawn(form.Image2, Point{91, 95}, Point{162, 58}));  // tip on the tick of 70
    // Neither the needle at 0 nor the one at 30 is left.
    EXPECT_EQ(form.Image2.pixel(88, 120), clWhite);
    EXPECT_EQ(form.Image2.pixel(60, 74), clWhite);
    FormState atSeventy;
    atSeventy.NeedleAngle = needleAngleFor(70);
    DrawDial(atSeventy, 100);
    DrawDial(atSeventy, 100);
    EXPECT_TRUE(samePixels(atSeventy.Image2, form.Image2));
}

TEST_F(DialTest, CanvasStateCarriesOverAsTheProceduresLeaveIt)
{
    EXPECT_EQ(form.Image2.font.name, "MS Sans Serif");
    DrawDial(form, 100);
    const Canvas& c = form.Image2;
    EXPECT_EQ(c.pen.mode, PenMode::Black);
    EXPECT_EQ(c.pen.color, clBlack);
    EXPECT_EQ(c.pen.style, PenStyle::Solid);
    EXPECT_EQ(c.brush.color, clWhite);
    EXPECT_EQ(c.font.name, "smallfont");
    EXPECT_EQ(c.font.size, 8);
    EXPECT_TRUE(c.font.bold);
    EXPECT_EQ(c.font.color, clWindowText);
    ShowConsistency(form, 40);
    EXPECT_EQ(c.pen.mode, PenMode::Black);
    EXPECT_EQ(c.font.name, "smallfont");
}

TEST_F(DialTest, FullScaleBelowOneDrawsTheFaceWithoutAScale)
{
    for (int fullScale : {0, -7}) {
        SCOPED_TRACE(fullScale);
        FormState f;
        ShowConsistency(f,
                        0);  // puts an inverted needle on the blank image for the redraw to clear
        DrawDial(f, fullScale);
        FormState face;
        face.Image2.pen.mode = PenMode::Black;
        DrawNeedle(face, f.NeedleAngle);
        EXPECT_TRUE(samePixels(face.Image2, f.Image2));
        EXPECT_EQ(f.Image2.pen.mode, PenMode::Black);
        EXPECT_EQ(blackBeyond(f.Image2, 70), 0);
        // The needle state holds: the next update erases and redraws as usual.
        ShowConsistency(f, 50);
        EXPECT_TRUE(lineDrawn(f.Image2, Point{100, 100}, Point{100, 20}));
        EXPECT_EQ(f.Image2.pixel(88, 120), clWhite) << "the needle at 0 is gone";
    }
}

}  // namespace
}  // namespace konsivo
