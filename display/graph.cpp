#include "display/graph.h"

#include <algorithm>
#include <string>
#include <utility>

namespace konsivo {

namespace {

constexpr const char* GraphFontName = "Small Fonts";
constexpr int GraphFontSize = 7;

constexpr int PixelsPerSecond = 4;
constexpr int TimeGridStep = 60;  // pixels between time-grid lines
constexpr int TimeGridSeconds = 15;  // seconds between their labels
constexpr int ValueGridStep = 50;  // units between value-grid lines
constexpr int MinorTickStep = 4;  // one tick a second

// Plant values and stored levels can be anything a 32-bit integer holds; mapped coordinates are
// kept within this bound, far enough outside any image that nothing visible changes.
constexpr std::int64_t CoordLimit = 1 << 15;

int clampCoord(std::int64_t v) { return static_cast<int>(std::clamp(v, -CoordLimit, CoordLimit)); }

// Text stands in image pixels; the same bound keeps far-off positions harmless.
void textAt(Canvas& image, std::int64_t x, std::int64_t y, const std::string& text)
{
    image.textOut(clampCoord(x), clampCoord(y), text);
}

std::int64_t secondsToX(std::int32_t seconds) { return std::int64_t{seconds} * PixelsPerSecond; }

void moveTo64(Canvas& image, std::int64_t x, std::int64_t y)
{
    const Point p = graphToPixel(image, x, y);
    image.moveTo(p.x, p.y);
}

void lineTo64(Canvas& image, std::int64_t x, std::int64_t y)
{
    const Point p = graphToPixel(image, x, y);
    image.lineTo(p.x, p.y);
}

// A vertical line at graph x from 3 units below the time axis to the top of the image and beyond.
void verticalLine(Canvas& image, std::int64_t x)
{
    moveTo64(image, x, -3);
    lineTo64(image, x, image.height());
}

// A horizontal line at graph y across the whole width.
void horizontalLine(Canvas& image, std::int64_t fromX, std::int64_t y)
{
    moveTo64(image, fromX, y);
    lineTo64(image, image.width(), y);
}

// Steps 1 to 3 of both redraws: clear, grid pen and font, the time grid with its labels.
void clearWithTimeGrid(Canvas& image)
{
    const int w = image.width();
    const int h = image.height();

    image.pen.mode = PenMode::Copy;
    image.brush.color = clWhite;
    image.pen.color = clWhite;
    image.rectangle(0, 0, w, h);

    image.pen.color = clSilver;
    image.pen.style = PenStyle::Dot;
    image.font.color = clGray;
    image.font.size = GraphFontSize;
    image.font.name = GraphFontName;
    image.font.bold = false;

    for (int i = 0; i <= w / TimeGridStep; ++i) {
        textAt(image, i * TimeGridStep + 10, h - 10, std::to_string(i * TimeGridSeconds));
        verticalLine(image, i * TimeGridStep);
    }
}

// The value grid, labels top-down; with solidAxis the first line (the time axis) is solid.
void valueGrid(Canvas& image, bool solidAxis)
{
    const int h = image.height();
    const int top = h / ValueGridStep * ValueGridStep;
    for (int i = 0; i <= h / ValueGridStep; ++i) {
        if (solidAxis)
            image.pen.style = i == 0 ? PenStyle::Solid : PenStyle::Dot;
        textAt(image, 1, i * ValueGridStep, std::to_string(top - i * ValueGridStep));
        horizontalLine(image, -3, i * ValueGridStep);
    }
}

void levelLine(Canvas& image, std::int32_t level)
{
    image.pen.color = clRed;
    image.pen.style = PenStyle::Dot;
    horizontalLine(image, 0, level);
    image.font.color = clRed;
}

// Both redraws end with the pen solid at the origin, where the next curve starts.
void penToOrigin(Canvas& image)
{
    image.pen.style = PenStyle::Solid;
    moveTo64(image, 0, 0);
}

}  // namespace

Point graphToPixel(const Canvas& image, std::int64_t x, std::int64_t y)
{
    return {clampCoord(x + GraphOriginLeft), clampCoord(image.height() - (y + GraphOriginBottom))};
}

void GraphMoveTo(FormState& form, std::int32_t x, std::int32_t y) { moveTo64(form.Image1, x, y); }

void GraphLineTo(FormState& form, std::int32_t x, std::int32_t y) { lineTo64(form.Image1, x, y); }

void RedrawGraphForRun(FormState& form, std::int32_t degree, std::int32_t time1, std::int32_t time2,
                       std::int32_t level)
{
    Canvas& image = form.Image1;
    const int w = image.width();
    const int h = image.height();
    clearWithTimeGrid(image);

    for (int i = 0; i <= w / MinorTickStep; ++i) {
        moveTo64(image, i * MinorTickStep, 1);
        lineTo64(image, i * MinorTickStep, 2);
    }
    valueGrid(image, true);

    // The time-control lines keep the dotted style the value grid left.
    const std::pair<std::int32_t, Color> controls[] = {{time1, clRed}, {time2, clBlue}};
    for (const auto& [seconds, colour] : controls) {
        image.pen.color = colour;
        image.font.color = colour;
        textAt(image, secondsToX(seconds) + 10, h - 10, std::to_string(seconds));
        verticalLine(image, secondsToX(seconds));
    }

    levelLine(image, level);
    textAt(image, w - 20, std::int64_t{h} - level - 24, "S" + std::to_string(degree));
    penToOrigin(image);
}

void RedrawGraphForSetting(FormState& form, std::int32_t bar, std::int32_t position,
                           std::int32_t level)
{
    Canvas& image = form.Image1;
    const int w = image.width();
    const int h = image.height();
    clearWithTimeGrid(image);
    valueGrid(image, false);

    if (bar > 5) {
        const Color colour = bar == 6 ? clRed : clBlue;
        image.pen.color = colour;
        image.font.color = colour;
        textAt(image, secondsToX(position) + 20, h - 23, std::to_string(position));
        verticalLine(image, secondsToX(position));
    } else {
        levelLine(image, level);
        textAt(image, w - 40, std::int64_t{h} - level - 24,
               "S" + std::to_string(bar) + "=" + std::to_string(level));
    }
    penToOrigin(image);
}

void DrawMarkLabel(FormState& form, Color colour, std::int32_t value, std::int32_t seconds)
{
    Canvas& image = form.Image1;
    image.font.color = colour;
    textAt(image, secondsToX(seconds) + 20, std::int64_t{image.height()} - value - 30,
           std::to_string(value) + "/" + std::to_string(seconds));
}

void DrawEndMark(FormState& form, std::int32_t value, std::int32_t seconds, std::int32_t plotX)
{
    Canvas& image = form.Image1;
    image.pen.color = clGreen;
    image.pen.style = PenStyle::Dot;
    verticalLine(image, secondsToX(seconds));
    DrawMarkLabel(form, clGreen, value, seconds);
    GraphMoveTo(form, plotX, value);
    image.pen.style = PenStyle::Solid;
}

void DrawCurveSegment(FormState& form, std::int32_t x, std::int32_t value)
{
    form.Image1.pen.color = clBlack;
    GraphLineTo(form, x, value);
}

}  // namespace konsivo
