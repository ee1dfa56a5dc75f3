#include "raster/canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "raster/font.h"
#include "raster/png.h"

namespace konsivo {

namespace {

__extension__ typedef __int128 Wide;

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
template <typename F>
void withFixedMode(PenMode mode, F&& f)
{
    switch (mode) {
    case PenMode::Copy:
        f(std::integral_constant<PenMode, PenMode::Copy>{});
        break;
    case PenMode::White:
        f(std::integral_constant<PenMode, PenMode::White>{});
        break;
    case PenMode::Black:
        f(std::integral_constant<PenMode, PenMode::Black>{});
        break;
    case PenMode::NotXor:
        f(std::integral_constant<PenMode, PenMode::NotXor>{});
        break;
    }
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(std::size_t(width_) * std::size_t(height_), clWhite),
      dirty_{0, 0, width_, height_}
{
}

Color Canvas::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return clWhite;
    return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

inline Color Canvas::rasterOp(PenMode mode, Color pixel, Color source)
{
    switch (mode) {
    case PenMode::Copy:
        return source & ColorMask;
    case PenMode::White:
        return clWhite;
    case PenMode::Black:
        return clBlack;
    case PenMode::NotXor:
        return ~(source ^ pixel) & ColorMask;
    }
    return pixel;
}

inline void Canvas::markDirty(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    if (dirty_.isEmpty()) {
        dirty_ = Rect{left, top, right, bottom};
        return;
    }
    dirty_.left = std::min(dirty_.left, left);
    dirty_.top = std::min(dirty_.top, top);
    dirty_.right = std::max(dirty_.right, right);
    dirty_.bottom = std::max(dirty_.bottom, bottom);
}

Rect Canvas::takeDirty()
{
    return std::exchange(dirty_, Rect{});
}

template <PenMode Mode>
void Canvas::spanOp(Color* first, Color* last, Color source)
{
    for (; first != last; ++first)
        *first = rasterOp(Mode, *first, source);
}

void Canvas::span(int y, int x1, int x2, Color source)
{
    if (y < 0 || y >= height_)
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width_);
    if (x2 <= x1)
        return;
    Color* row = pixels_.data() + std::size_t(y) * std::size_t(width_);
    // The mode fixed for the whole run (the clear is most of a redraw).
    withFixedMode(pen.mode, [&](auto mode) {
        spanOp<decltype(mode)::value>(row + x1, row + x2, source);
    });
    markDirty(x1, y, x2, y + 1);
}

void Canvas::plot(int x, int y, Color source)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    Color& p = pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    p = rasterOp(pen.mode, p, source);
    markDirty(x, y, x + 1, y + 1);
}

void Canvas::moveTo(int x, int y)
{
    penPos_ = Point{x, y};
}

void Canvas::lineTo(int x, int y)
{
    const Point from = penPos_;
    penPos_ = Point{x, y};
    drawLine(from, penPos_);
}

// One pixel per step along the longer axis, the start lit and the end left out; on the shorter
// axis the pixel nearest the line, a tie going to the top or left one.
void Canvas::drawLine(Point from, Point to)
{
    const long long dx = (long long)to.x - from.x;
    const long long dy = (long long)to.y - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    if (steps == 0)
        return;
    const long long major0 = xMajor ? from.x : from.y;
    const long long minor0 = xMajor ? from.y : from.x;
    const long long majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const long long minorDelta = xMajor ? dy : dx;
    const long long majorExtent = xMajor ? width_ : height_;
    const long long minorExtent = xMajor ? height_ : width_;

    // Only the steps whose major coordinate lies on the image; the dot phase still counts from
    // the line's start.
    long long first = majorStep > 0 ? -major0 : major0 - majorExtent + 1;
    long long last = majorStep > 0 ? majorExtent - 1 - major0 : major0;
    first = std::max(first, 0LL);
    last = std::min(last, steps - 1);

    const bool dotted = pen.style == PenStyle::Dot;
    // Locals, since a pixel store could otherwise change them as far as the compiler knows.
    const Color penColor = pen.color;
    const Color gapColor = brush.color;
    Color* const data = pixels_.data();
    const std::size_t stride = std::size_t(width_);
    // minor(t) = minor0 + t * minorDelta / steps rounded to the nearest, a half going to the
    // smaller neighbour: where the line passes exactly between two pixel centres the top (or
    // left) one is lit. That is floor((2 t minorDelta + steps - 1) / (2 steps)), kept as quotient
    // and remainder and stepped without dividing. Lines between the far ends of the coordinate
    // range need more than 64 bits for the first one.
    const long long den = 2 * steps;
    const long long inc = 2 * minorDelta;  // |inc| <= den: at most one carry a step
    const Wide numerator = Wide(2) * first * minorDelta + steps - 1;
    const Wide q = floorDiv(numerator, den);
    const long long quotient0 = (long long)q;
    const long long remainder0 = (long long)(numerator - q * den);
    if (first > last)
        return;
    // The minor coordinate moves one way only, so the lit steps are one run of t and the lit box
    // is spanned by the first and the last lit pixel. When both ends of the visible steps lie on
    // the image, so does every step between: the loop then needs no test per pixel.
    const long long minorFirst = minor0 + quotient0;
    const long long minorLast = minor0 + (long long)floorDiv(Wide(2) * last * minorDelta + steps - 1, den);
    const bool inside = minorFirst >= 0 && minorFirst < minorExtent && minorLast >= 0 && minorLast < minorExtent;
    // The pixel index moves by a fixed amount per major step and per minor carry.
    const long long majorIndexStep = xMajor ? majorStep : majorStep * (long long)stride;
    const long long minorIndexStep = xMajor ? (long long)stride : 1;
    long long firstLit = -1;
    long long lastLit = -1;
    long long firstLitMinor = 0;
    long long lastLitMinor = 0;
    // One loop per pen mode with the mode fixed, and one without the per-pixel clip.
    auto walk = [&](auto mode, auto clipped) {
        long long minor = minorFirst;
        long long remainder = remainder0;
        const long long major = major0 + majorStep * first;
        long long index = xMajor ? minor * (long long)stride + major : major * (long long)stride + minor;
        for (long long t = first; t <= last; ++t) {
            if (!clipped() || (minor >= 0 && minor < minorExtent)) {
                const Color source = (!dotted || t % DotPeriod < DotOn) ? penColor : gapColor;
                Color& p = data[index];
                p = rasterOp(mode(), p, source);
                if (clipped()) {
                    if (firstLit < 0) {
                        firstLit = t;
                        firstLitMinor = minor;
                    }
                    lastLit = t;
                    lastLitMinor = minor;
                }
            }
            index += majorIndexStep;
            remainder += inc;
            if (remainder >= den) {
                remainder -= den;
                ++minor;
                index += minorIndexStep;
            } else if (remainder < 0) {
                remainder += den;
                --minor;
                index -= minorIndexStep;
            }
        }
    };
    withFixedMode(pen.mode, [&](auto mode) {
        if (inside)
            walk(mode, std::false_type{});
        else
            walk(mode, std::true_type{});
    });
    if (inside) {
        firstLit = first;
        lastLit = last;
        firstLitMinor = minorFirst;
        lastLitMinor = minorLast;
    }
    if (firstLit < 0)
        return;
    const long long majorA = major0 + majorStep * firstLit;
    const long long majorB = major0 + majorStep * lastLit;
    const int xa = int(xMajor ? majorA : firstLitMinor);
    const int ya = int(xMajor ? firstLitMinor : majorA);
    const int xb = int(xMajor ? majorB : lastLitMinor);
    const int yb = int(xMajor ? lastLitMinor : majorB);
    markDirty(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb) + 1, std::max(ya, yb) + 1);
}

void Canvas::rectangle(int x1, int y1, int x2, int y2)
{
    if (!orderBox(x1, y1, x2, y2))
        return;
    const int right = x2 - 1;
    const int bottom = y2 - 1;
    span(y1, x1, x2, pen.color);
    if (bottom > y1)
        span(bottom, x1, x2, pen.color);
    const int top = std::max(y1 + 1, 0);
    const int end = std::min(bottom, height_);
    for (int y = top; y < end; ++y) {
        plot(x1, y, pen.color);
        if (right > x1)
            plot(right, y, pen.color);
        span(y, x1 + 1, right, brush.color);
    }
}

namespace {

// The pixels of one row inside an ellipse: first <= x <= last, empty when first > last.
struct Span {
    long long first = 1;
    long long last = 0;
};

// Rows of the ellipse inscribed in the box [x1, x2) x [y1, y2). In doubled coordinates about
// the box centre a pixel centre is X = 2x + 1 - (x1 + x2), Y likewise, and lies inside when
// X²H² + Y²W² <= W²H².
class EllipseRows {
public:
    EllipseRows(int x1, int y1, int x2, int y2)
        : x1_(x1), y1_(y1), y2_(y2), w_((long long)x2 - x1), h_((long long)y2 - y1),
          sumX_((long long)x1 + x2)
    {
    }

    Span row(long long y) const
    {
        Span s;
        if (y < y1_ || y >= y2_)
            return s;
        const long long Y = 2 * y + 1 - ((long long)y1_ + y2_);
        // Half-width estimate, then the exact test settles the edge pixels.
        const double half = double(w_) * std::sqrt(std::max(0.0, 1.0 - double(Y) * double(Y) / (double(h_) * double(h_))));
        long long last = (long long)std::floor((half - 1.0 + double(sumX_)) / 2.0);
        last = std::clamp(last, (long long)x1_ - 1, (long long)x1_ + w_ - 1);
        while (last + 1 < x1_ + w_ && inside(last + 1, Y))
            ++last;
        while (last >= x1_ && !inside(last, Y))
            --last;
        if (last < x1_)
            return s;
        // Symmetric about the box centre.
        s.first = sumX_ - 1 - last;
        s.last = last;
        return s;
    }

private:
    bool inside(long long x, long long Y) const
    {
        const long long X = 2 * x + 1 - sumX_;
        if (w_ <= Exact && h_ <= Exact)
            return X * X * h_ * h_ + Y * Y * w_ * w_ <= w_ * w_ * h_ * h_;
        using L = long double;
        return L(X) * L(X) * L(h_) * L(h_) + L(Y) * L(Y) * L(w_) * L(w_) <= L(w_) * L(w_) * L(h_) * L(h_);
    }

    static constexpr long long Exact = 30000;  // below this the products fit in 64 bits
    int x1_, y1_, y2_;
    long long w_, h_, sumX_;
};

}  // namespace

void Canvas::ellipse(int x1, int y1, int x2, int y2)
{
    if (!orderBox(x1, y1, x2, y2))
        return;
    // The dial's hub is drawn twice a tick in the same box: its rows, clipped to the image, are
    // worked out once.
    const Rect box{x1, y1, x2, y2};
    if (!ellipseKept_ || box != ellipseBox_) {
        ellipseRows_.clear();
        ellipsePainted_ = Rect{width_, height_, 0, 0};
        const EllipseRows rows(x1, y1, x2, y2);
        const int top = std::max(y1, 0);
        const int end = std::min(y2, height_);
        Span above = rows.row((long long)top - 1);
        Span here = rows.row(top);
        auto clampX = [this](long long x) { return int(std::clamp(x, 0LL, (long long)width_)); };
        for (int y = top; y < end; ++y) {
            const Span below = rows.row((long long)y + 1);
            if (here.first <= here.last) {
                // Inside are the pixels whose four neighbours all belong to the ellipse.
                const long long inFirst = std::max({here.first + 1, above.first, below.first});
                const long long inLast = std::min({here.last - 1, above.last, below.last});
                const int first = clampX(here.first);
                const int afterLast = clampX(here.last + 1);
                const EllipseRow row = inFirst > inLast
                                           ? EllipseRow{y, first, afterLast, afterLast, afterLast}
                                           : EllipseRow{y, first, std::max(first, clampX(inFirst)),
                                                        std::min(afterLast, clampX(inLast + 1)), afterLast};
                if (row.first < row.end) {
                    ellipseRows_.push_back(row);
                    ellipsePainted_ = Rect{std::min(ellipsePainted_.left, row.first), std::min(ellipsePainted_.top, y),
                                           std::max(ellipsePainted_.right, row.end), y + 1};
                }
            }
            above = here;
            here = below;
        }
        ellipseBox_ = box;
        ellipseKept_ = true;
    }
    const Color penColor = pen.color;
    const Color brushColor = brush.color;
    Color* const data = pixels_.data();
    const std::size_t stride = std::size_t(width_);
    withFixedMode(pen.mode, [&](auto mode) {
        for (const EllipseRow& r : ellipseRows_) {
            Color* row = data + std::size_t(r.y) * stride;
            spanOp<decltype(mode)::value>(row + r.first, row + r.inFirst, penColor);
            spanOp<decltype(mode)::value>(row + r.inFirst, row + r.inEnd, brushColor);
            spanOp<decltype(mode)::value>(row + r.inEnd, row + r.end, penColor);
        }
    });
    markDirty(ellipsePainted_.left, ellipsePainted_.top, ellipsePainted_.right, ellipsePainted_.bottom);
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
    if (!face || text.empty() || x >= width_ || y >= height_)
        return;
    TextRun& run = face->run(text);
    const int clipLeft = std::max(x, 0);
    const int clipTop = std::max(y, 0);
    const int clipRight = std::min(x + run.width, width_);
    const int clipBottom = std::min(y + run.height, height_);
    if (clipRight <= clipLeft || clipBottom <= clipTop)
        return;
    const std::vector<Color>& box = run.pixels(brush.color & ColorMask, font.color & ColorMask);
    for (int row = clipTop; row < clipBottom; ++row)
        std::copy_n(box.data() + std::size_t(row - y) * std::size_t(run.width) + std::size_t(clipLeft - x),
                    clipRight - clipLeft,
                    pixels_.data() + std::size_t(row) * std::size_t(width_) + std::size_t(clipLeft));
    markDirty(clipLeft, clipTop, clipRight, clipBottom);
}

bool Canvas::savePng(const std::string& path) const
{
    return writePng(path, width_, height_, pixels_);
}

}  // namespace konsivo
