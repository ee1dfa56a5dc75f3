#include "display/dial.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace konsivo {

namespace {

constexpr double Sweep = 7.0 * std::numbers::pi / 4.0;  // 315°, clockwise on screen
constexpr double ScaleZero = 5.0 * std::numbers::pi / 8.0;  // lower left
constexpr double TailOffset = 13.0 * std::numbers::pi / 8.0;  // opposite the tip
constexpr double ValueToAngle = 0.01;

constexpr Point Centre{100, 90};
constexpr Point LabelCentre{94, 84};
constexpr int TickInner = 70;
constexpr int MinorTickLength = 3;
constexpr int MajorTickLength = 9;
constexpr int LabelRadiusX = 88;
constexpr int LabelRadiusY = 85;
constexpr int NeedleTail = 10;
constexpr int NeedleTip = 70;
constexpr Rect Hub{98, 88, 102, 92};
constexpr Point CaptionAt{72, 100};
constexpr const char* Caption = "Consistency";
constexpr int NeedleFontSize = 8;
constexpr const char* LabelFontName = "smallfont";

constexpr double ShownMax = 110;
constexpr double ShownMin = -10;

// Steps normalisation bounds.
constexpr long long FewSteps = 20;
constexpr long long ManySteps = 200;
constexpr long long MinSteps = 50;

// Every real becomes an integer by rounding to the nearest, ties to even.
int R(double v) { return int(std::nearbyint(v)); }

Point pointAt(Point centre, double rx, double ry, double theta)
{
    return Point{centre.x + R(rx * std::cos(theta)), centre.y + R(ry * std::sin(theta))};
}

// From the pen position out to radius 70 + tickLength at the tick's angle.
void DrawTick(Canvas& canvas, double theta, int tickLength)
{
    const double r = TickInner + tickLength;
    const Point end = pointAt(Centre, r, r, theta);
    canvas.lineTo(end.x, end.y);
}

std::string fixed(double v, int decimals, std::size_t width)
{
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, result.ec == std::errc() ? result.ptr : buf);
    if (s.size() < width)
        s.insert(0, width - s.size(), ' ');
    return s;
}

int labelFontSize(int fullScale, int current)
{
    if (fullScale <= 100)
        return 8;
    if (fullScale <= 10000)
        return 7;
    return current;
}

// Image2 is as the last ShowConsistency left it.
bool stillShown(const FormState& form)
{
    if (!form.LastNeedle)
        return false;
    const FormState::NeedleShown& last = *form.LastNeedle;
    const Canvas& canvas = form.Image2;
    return last.drawings == canvas.drawings() && last.pen == canvas.pen &&
        last.brush == canvas.brush && last.font == canvas.font && last.penPos == canvas.penPos();
}

}  // namespace

double needleAngleFor(double value) { return (value * Sweep) * ValueToAngle; }

int dialSteps(int fullScale)
{
    if (fullScale < 1)
        return 0;
    long long steps = fullScale;
    if (steps < ManySteps) {
        while (steps <= FewSteps)
            steps *= 10;
    } else {
        while (steps > ManySteps && steps % 5 == 0)
            steps /= 5;
    }
    while (steps < MinSteps)
        steps *= 5;
    return int(steps);
}

std::string dialLabel(int fullScale, double tickValue)
{
    if (fullScale <= 10)
        return fixed(tickValue, 1, 1);
    if (fullScale <= 100)
        return fixed(tickValue, 0, 2);
    if (fullScale <= 1000)
        return fixed(tickValue, 0, 3);
    if (fullScale <= 10000)
        return fixed(tickValue, 0, 4);
    return {};
}

void DrawNeedle(FormState& form, double angle)
{
    Canvas& canvas = form.Image2;
    canvas.font.size = NeedleFontSize;
    canvas.font.bold = true;
    canvas.textOut(CaptionAt.x, CaptionAt.y, Caption);
    canvas.ellipse(Hub.left, Hub.top, Hub.right, Hub.bottom);
    // Each tick inverts away the needle drawn the tick before: its ends are known already.
    struct Ends {
        double angle;
        Point tail;
        Point tip;
    };
    thread_local Ends last{std::numeric_limits<double>::quiet_NaN(), {}, {}};
    if (!(angle == last.angle))
        last = Ends{angle, pointAt(Centre, NeedleTail, NeedleTail, angle + TailOffset),
                    pointAt(Centre, NeedleTip, NeedleTip, angle + ScaleZero)};
    canvas.moveTo(last.tail.x, last.tail.y);
    canvas.lineTo(last.tip.x, last.tip.y);
}

void DrawDial(FormState& form, int fullScale)
{
    Canvas& canvas = form.Image2;
    const int steps = dialSteps(fullScale);
    form.DialFaceDue = false;

    canvas.pen.mode = PenMode::White;
    canvas.rectangle(0, 0, canvas.width(), canvas.height());
    canvas.pen.mode = PenMode::Black;
    DrawNeedle(form, form.NeedleAngle);
    if (steps == 0)
        return;

    const std::int64_t majorDivisor = std::int64_t(fullScale) * 1000 / steps;
    for (std::int64_t i = 0; i <= steps; ++i) {
        const double tickAngle = (double(i) * Sweep) / steps;
        const double tickValue = (double(fullScale) / steps) * double(i);
        const auto hundredths = std::int64_t(std::nearbyint(tickValue * 100));
        const double theta = tickAngle + ScaleZero;
        const Point inner = pointAt(Centre, TickInner, TickInner, theta);
        canvas.moveTo(inner.x, inner.y);
        if (hundredths % majorDivisor != 0) {
            DrawTick(canvas, theta, MinorTickLength);
            continue;
        }
        DrawTick(canvas, theta, MajorTickLength);
        const Point anchor = pointAt(LabelCentre, LabelRadiusX, LabelRadiusY, theta);
        canvas.font.name = LabelFontName;
        const std::string label = dialLabel(fullScale, tickValue);
        canvas.font.size = labelFontSize(fullScale, canvas.font.size);
        if (!label.empty())
            canvas.textOut(anchor.x, anchor.y, label);
    }
}

void ShowConsistency(FormState& form, double value)
{
    double v = value;
    if (v > ShownMax) {
        v = ShownMax;
        form.LabelKonz.color = clLime;
    } else if (v >= 0) {
        form.LabelKonz.color = clBlack;
    } else if (v >= ShownMin) {
        form.LabelKonz.color = clRed;
    } else {
        // Below the range, and a value that is no number at all.
        v = ShownMin;
        form.LabelKonz.color = clPurple;
    }
    // A still value is not formatted again: the text is written only when its number changes
    // (or someone else wrote the text meanwhile).
    const int number = R(v);
    const auto& last = form.LastLabelKonz;
    if (!last || last->number != number || last->writes != form.LabelKonz.text.writes()) {
        form.LabelKonz.text = std::to_string(number);
        form.LastLabelKonz = FormState::LabelKonzShown{number, form.LabelKonz.text.writes()};
    }

    const double newAngle = needleAngleFor(v);
    // Under the graph view nothing drawn on the dial would be seen: the whole face is drawn, the
    // needle at this angle, before the dial shows again.
    if (form.DialFaceDue) {
        form.NeedleAngle = newAngle;
        return;
    }
    Canvas& canvas = form.Image2;
    // Inverting a needle away and drawing it again in black at the same angle paints each of its
    // pixels, the caption's and the hub's with what the last showing painted there: nothing has
    // drawn on the image since and the pen, brush, font and pen position are as that showing left
    // them, so the image would not change.
    if (newAngle == form.NeedleAngle && stillShown(form))
        return;
    canvas.pen.mode = PenMode::NotXor;
    DrawNeedle(form, form.NeedleAngle);
    form.NeedleAngle = newAngle;
    canvas.pen.mode = PenMode::Black;
    DrawNeedle(form, newAngle);
    form.LastNeedle = FormState::NeedleShown{canvas.drawings(), canvas.pen, canvas.brush,
                                             canvas.font, canvas.penPos()};
}

}  // namespace konsivo
