#include "raster/canvas.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "raster/font.h"
#include "raster/png.h"
#include "raster/wide_int.h"

namespace konsivo {

namespace {

constexpr Color ColorMask = 0x00FFFFFFu;
constexpr long long DotOn = 3;
constexpr long long DotPeriod = 6;

// Rounded down, whatever the signs; b > 0.
Wide floorDiv(Wide a, Wide b)
{
    assert(b > 0);
    // Nearly every line's terms fit in 64 bits, whose division is far cheaper.
    constexpr Wide Narrow = Wide(1) << 62;
    if (a > -Narrow && a < Narrow && b < Narrow) {
        const long long na = (long long)a;
        const long long nb = (long long)b;
        long long nq = na / nb;
        if (na % nb != 0 && na < 0)
            --nq;
        return nq;
    }
    Wide q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

// Rounded up, whatever the signs; b > 0.
Wide ceilDiv(Wide a, Wide b) { return -floorDiv(-a, b); }

// Every pixel a pen mode acts on goes through here: the new value of a pixel.
constexpr Color rasterOp(PenMode mode, Color pixel, Color source)
{
    switch (mode) {
    case PenMode::Copy: return source & ColorMask;
    case PenMode::White: return clWhite;
    case PenMode::Black: return clBlack;
    case PenMode::NotXor: return ~(source ^ pixel) & ColorMask;
    }
    return pixel;
}

// Paints [first, last) in one colour. Callers must clip.
template <PenMode Mode> void spanOp(Color* first, Color* last, Color source)
{
    for (; first != last; ++first)
        *first = rasterOp(Mode, *first, source);
}

// Puts a box's corners in order, the top left first; false when the box holds no pixel.
bool orderBox(int& x1, int& y1, int& x2, int& y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    return x2 != x1 && y2 != y1;
}

// Calls f with the pen mode as a compile-time constant, so that the loop f runs has its raster
// operation fixed: one loop per mode, each without a branch, and a black or white pixel stored
// without being read first.
template <typename F> void withFixedMode(PenMode mode, F&& f)
{
    switch (mode) {
    case PenMode::Copy: f(std::integral_constant<PenMode, PenMode::Copy>{}); break;
    case PenMode::White: f(std::integral_constant<PenMode, PenMode::White>{}); break;
    case PenMode::Black: f(std::integral_constant<PenMode, PenMode::Black>{}); break;
    case PenMode::NotXor: f(std::integral_constant<PenMode, PenMode::NotXor>{}); break;
    }
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(std::size_t(width_) * std::size_t(height_), clWhite),
      dirty_{0, 0, width_, height_}
{}

Color Canvas::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return clWhite;
    return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

Rect Canvas::onImage(long long left, long long top, long long right, long long bottom) const
{
    const Rect r{int(std::max(left, 0LL)), int(std::max(top, 0LL)),
                 int(std::min(right, (long long)width_)),
                 int(std::min(bottom, (long long)height_))};
    return r.isEmpty() ? Rect{} : r;
}

inline void Canvas::markDirty(const Rect& changed)
{
    if (changed.isEmpty())
        return;
    ++drawings_;
    if (dirty_.isEmpty()) {
        dirty_ = changed;
        return;
    }
    dirty_.left = std::min(dirty_.left, changed.left);
    dirty_.top = std::min(dirty_.top, changed.top);
    dirty_.right = std::max(dirty_.right, changed.right);
    dirty_.bottom = std::max(dirty_.bottom, changed.bottom);
}

Rect Canvas::takeDirty() { return std::exchange(dirty_, Rect{}); }

void Canvas::moveTo(int x, int y) { penPos_ = Point{x, y}; }

void Canvas::lineTo(int x, int y)
{
    const Point from = penPos_;
    penPos_ = Point{x, y};
    drawLine(from, penPos_);
}

namespace {

// A line in pixels: one pixel per step along the longer axis, the start lit and the end left out;
// on the shorter axis the pixel nearest the line, a tie going to the top or left one.
struct LineSteps {
    bool xMajor = true;
    long long steps = 0;
    long long major0 = 0;
    long long minor0 = 0;
    long long majorStep = 1;  // +1 or -1
    long long minorDelta = 0;  // |minorDelta| <= steps

    LineSteps(Point from, Point to)
    {
        const long long dx = (long long)to.x - from.x;
        const long long dy = (long long)to.y - from.y;
        xMajor = std::llabs(dx) >= std::llabs(dy);
        steps = xMajor ? std::llabs(dx) : std::llabs(dy);
        major0 = xMajor ? from.x : from.y;
        minor0 = xMajor ? from.y : from.x;
        majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
        minorDelta = xMajor ? dy : dx;
    }

    // minor(t) = minor0 + t * minorDelta / steps rounded to the nearest, a half going to the
    // smaller neighbour: where the line passes exactly between two pixel centres the top (or
    // left) one is lit. That is minor0 + floor(numerator(t) / den()), which the walk keeps as
    // quotient and remainder and steps without dividing. Lines between the far ends of the
    // coordinate range need more than 64 bits for the numerator.
    Wide numerator(long long t) const { return Wide(2) * t * minorDelta + steps - 1; }
    long long den() const { return 2 * steps; }
    long long minorAt(long long t) const
    {
        return minor0 + (long long)floorDiv(numerator(t), den());
    }
    Point pixelAt(long long t, long long minor) const
    {
        const long long major = major0 + majorStep * t;
        return xMajor ? Point{int(major), int(minor)} : Point{int(minor), int(major)};
    }
};

// Steps first to last of a line; empty when first > last.
struct StepRange {
    long long first = 0;
    long long last = -1;
    bool isEmpty() const { return first > last; }
};

// The steps whose pixels lie on a width x height image. Both coordinates move one way only, so
// these are one run of steps; the dot phase still counts from the line's start.
StepRange visibleSteps(const LineSteps& line, int width, int height)
{
    const long long majorExtent = line.xMajor ? width : height;
    const Wide minorExtent = line.xMajor ? height : width;
    Wide first = line.majorStep > 0 ? -line.major0 : line.major0 - majorExtent + 1;
    Wide last = line.majorStep > 0 ? majorExtent - 1 - line.major0 : line.major0;
    first = std::max(first, Wide(0));
    last = std::min(last, Wide(line.steps - 1));
    // 0 <= minor(t) < minorExtent solved for t: floor(n / den) >= k holds when n >= k den, and
    // floor(n / den) < k when n < k den.
    const Wide s = line.steps;
    const Wide d = line.minorDelta;
    const Wide m0 = line.minor0;
    if (d > 0) {
        first = std::max(first, ceilDiv(-2 * s * m0 - s + 1, 2 * d));
        last = std::min(last, ceilDiv(2 * s * (minorExtent - m0) - s + 1, 2 * d) - 1);
    } else if (d < 0) {
        first = std::max(first, floorDiv(s - 1 - 2 * s * (minorExtent - m0), -2 * d) + 1);
        last = std::min(last, floorDiv(2 * s * m0 + s - 1, -2 * d));
    } else if (m0 < 0 || m0 >= minorExtent) {
        return StepRange{};
    }
    if (first > last)
        return StepRange{};
    return StepRange{(long long)first, (long long)last};
}

// Where a walk over the visible steps starts and how it moves: the pixel index of the first
// step, one major step's move, and the minor coordinate as quotient and remainder of
// numerator / den, mirrored where it falls so that the remainder only ever grows and carries
// one way.
struct LineWalk {
    std::ptrdiff_t index = 0;
    long long count = 0;
    std::ptrdiff_t majorStep = 0;
    std::ptrdiff_t minorStep = 0;
    long long remainder = 0;
    long long inc = 0;  // <= den: at most one carry a step
    long long den = 1;
    long long phase = 0;  // of the dot pattern at the first step
};

LineWalk walkOver(const LineSteps& line, const StepRange& visible, Point first, int width)
{
    const std::ptrdiff_t stride = width;
    LineWalk w;
    w.index = std::ptrdiff_t(first.y) * stride + first.x;
    w.count = visible.last - visible.first + 1;
    // majorStep is +1 or -1.
    w.majorStep = std::ptrdiff_t(line.majorStep) * (line.xMajor ? 1 : stride);
    w.minorStep = line.xMajor ? stride : 1;
    w.den = line.den();
    const Wide n = line.numerator(visible.first);
    w.remainder = (long long)(n - floorDiv(n, w.den) * w.den);
    w.inc = 2 * line.minorDelta;
    if (w.inc < 0) {
        w.remainder = w.den - 1 - w.remainder;
        w.inc = -w.inc;
        w.minorStep = -w.minorStep;
    }
    w.phase = visible.first % DotPeriod;
    return w;
}

// Any line. Straight ones (vertical lines, and dotted horizontal ones) take a pixel a major step
// with no minor coordinate to follow, so their loop leaves that out. Callers must clip.
template <PenMode Mode, bool Dotted, bool Straight>
void walkLine(Color* data, LineWalk w, Color pen, Color gap)
{
    for (; w.count > 0; --w.count) {
        data[w.index] = rasterOp(Mode, data[w.index], Dotted && w.phase >= DotOn ? gap : pen);
        if (Dotted && ++w.phase == DotPeriod)
            w.phase = 0;
        w.index += w.majorStep;
        if constexpr (!Straight) {
            w.remainder += w.inc;
            if (w.remainder >= w.den) {
                w.remainder -= w.den;
                w.index += w.minorStep;
            }
        }
    }
}

// The box from corner pixel a to corner pixel b, both included.
Rect boxOf(Point a, Point b)
{
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                std::max(a.y, b.y) + 1};
}

}  // namespace

void Canvas::drawLine(Point from, Point to)
{
    const LineSteps line(from, to);
    const StepRange visible = visibleSteps(line, width_, height_);
    if (visible.isEmpty())
        return;
    const Point first = line.pixelAt(visible.first, line.minorAt(visible.first));
    const Point last = line.pixelAt(visible.last, line.minorAt(visible.last));
    const LineWalk walk = walkOver(line, visible, first, width_);
    const bool straight = line.minorDelta == 0;
    const bool dotted = pen.style == PenStyle::Dot;
    const Color penColor = pen.color;
    const Color gapColor = brush.color;
    Color* const data = pixels_.data();
    // One loop per pen mode, dot style and shape, each with its choices fixed.
    withFixedMode(pen.mode, [&](auto fixed) {
        constexpr PenMode Mode = decltype(fixed)::value;
        if (straight && line.xMajor && !dotted)
            spanOp<Mode>(row(first.y) + std::min(first.x, last.x),
                         row(first.y) + std::max(first.x, last.x) + 1, penColor);
        else if (straight)
            dotted ? walkLine<Mode, true, true>(data, walk, penColor, gapColor)
                   : walkLine<Mode, false, true>(data, walk, penColor, gapColor);
        else
            dotted ? walkLine<Mode, true, false>(data, walk, penColor, gapColor)
                   : walkLine<Mode, false, false>(data, walk, penColor, gapColor);
    });
    // Both coordinates move one way only, so the first and the last lit pixel span the lit box.
    markDirty(boxOf(first, last));
}

void Canvas::rectangle(int x1, int y1, int x2, int y2)
{
    if (!orderBox(x1, y1, x2, y2))
        return;
    const Rect clip = onImage(x1, y1, x2, y2);
    if (clip.isEmpty())
        return;
    // The outline's right column and bottom row; the inside is [x1 + 1, right) x [y1 + 1, bottom).
    const int right = x2 - 1;
    const int bottom = y2 - 1;
    const int insideLeft = std::max(x1 + 1, clip.left);
    const int insideRight = std::min(right, clip.right);
    const bool leftOnImage = x1 == clip.left;
    const bool rightOnImage = right > x1 && right < clip.right;
    const Color penColor = pen.color;
    const Color brushColor = brush.color;
    withFixedMode(pen.mode, [&](auto fixed) {
        constexpr PenMode Mode = decltype(fixed)::value;
        for (int y = clip.top; y < clip.bottom; ++y) {
            Color* const r = row(y);
            if (y == y1 || y == bottom) {
                spanOp<Mode>(r + clip.left, r + clip.right, penColor);
                continue;
            }
            if (leftOnImage)
                r[x1] = rasterOp(Mode, r[x1], penColor);
            if (insideLeft < insideRight)
                spanOp<Mode>(r + insideLeft, r + insideRight, brushColor);
            if (rightOnImage)
                r[right] = rasterOp(Mode, r[right], penColor);
        }
    });
    // Outline and inside together fill the box.
    markDirty(clip);
}

void Canvas::ellipse(int x1, int y1, int x2, int y2)
{
    if (!orderBox(x1, y1, x2, y2))
        return;
    const Rect clip = onImage(x1, y1, x2, y2);
    if (clip.isEmpty())
        return;
    const std::vector<EllipseRows::Row>& rows = ellipseRows_.rows(Rect{x1, y1, x2, y2}, clip);
    const Color penColor = pen.color;
    const Color brushColor = brush.color;
    withFixedMode(pen.mode, [&](auto fixed) {
        constexpr PenMode Mode = decltype(fixed)::value;
        for (const EllipseRows::Row& r : rows) {
            Color* const line = row(r.y);
            spanOp<Mode>(line + r.first, line + r.inFirst, penColor);
            spanOp<Mode>(line + r.inFirst, line + r.inEnd, brushColor);
            spanOp<Mode>(line + r.inEnd, line + r.end, penColor);
        }
    });
    markDirty(ellipseRows_.painted());
}

RasterFont* Canvas::currentFont()
{
    if (!faceResolved_ || font.name != faceFont_.name || font.size != faceFont_.size ||
        font.bold != faceFont_.bold) {
        face_ = rasterFont(font);
        faceFont_ = font;
        faceResolved_ = true;
    }
    return face_;
}

Size Canvas::textExtent(std::string_view text)
{
    RasterFont* face = currentFont();
    if (!face)
        return Size{};
    return Size{face->textWidth(text), face->lineHeight()};
}

void Canvas::textOut(int x, int y, std::string_view text)
{
    RasterFont* face = currentFont();
    if (!face || text.empty())
        return;
    TextRun& run = face->run(text);
    const Rect clip = onImage(x, y, (long long)x + run.width, (long long)y + run.height);
    if (clip.isEmpty())
        return;
    const std::vector<Color>& box = run.pixels(brush.color & ColorMask, font.color & ColorMask);
    for (int r = clip.top; r < clip.bottom; ++r)
        std::copy_n(box.data() + std::size_t(r - y) * std::size_t(run.width) +
                        std::size_t(clip.left - x),
                    clip.right - clip.left, row(r) + clip.left);
    markDirty(clip);
}

bool Canvas::savePng(const std::string& path) const
{
    return writePng(path, width_, height_, pixels_);
}

}  // namespace konsivo
