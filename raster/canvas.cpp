#include "raster/canvas.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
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

// Eight pixels at a time as four 64-bit words: the runs of equal pixels in a text's rows take a
// fraction of the steps one by one would.
bool sameEight(const Color* a, const Color* b)
{
    std::uint64_t x[4];
    std::uint64_t y[4];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

// The first i in [from, to) where a and b differ; to if none.
int firstDifferent(const Color* a, const Color* b, int from, int to)
{
    int i = from;
    while (i + 8 <= to && sameEight(a + i, b + i))
        i += 8;
    while (i < to && a[i] == b[i])
        ++i;
    return i;
}

// The last i in [from, to) where a and b differ; one is known to.
int lastDifferent(const Color* a, const Color* b, int from, int to)
{
    int end = to;
    while (end - 8 >= from && sameEight(a + end - 8, b + end - 8))
        end -= 8;
    int i = end - 1;
    while (a[i] == b[i])
        --i;
    return i;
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
      dirty_{0, 0, width_, height_},
      changes_(height_)
{
    changes_.add(Rect{0, 0, width_, height_});
}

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

inline void Canvas::markDirty(const Rect& changed, bool intoLastText)
{
    if (changed.isEmpty())
        return;
    ++drawings_;
    TextShown& text = lastText_;
    if (text.state != TextState::Spent && intoLastText && changed.left < text.box.right &&
        text.box.left < changed.right && changed.top < text.box.bottom &&
        text.box.top < changed.bottom)
        text.state = TextState::Spent;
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

template <PenMode Mode> void Canvas::paintSpan(int y, int from, int to, Color source)
{
    if (from >= to)
        return;
    Color* const r = row(y);
    if constexpr (Mode == PenMode::NotXor) {
        // NOT (white XOR pixel) is the pixel: a white source changes nothing, any other source
        // every pixel.
        if ((source & ColorMask) == clWhite)
            return;
        spanOp<Mode>(r + from, r + to, source);
        changes_.add(y, from, to);
    } else {
        // Every pixel takes the same value: only the stretch from the first pixel that differs
        // from it to the last is painted and changed.
        const Color value = rasterOp(Mode, 0, source);
        int first = from;
        while (first < to && r[first] == value)
            ++first;
        if (first == to)
            return;
        int last = to - 1;
        while (r[last] == value)
            --last;
        std::fill(r + first, r + last + 1, value);
        changes_.add(y, first, last + 1);
    }
}

template <PenMode Mode> void Canvas::paintPixel(int x, int y, Color source)
{
    Color& p = row(y)[x];
    const Color value = rasterOp(Mode, p, source);
    if (value == p)
        return;
    p = value;
    changes_.add(y, x, x + 1);
}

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
    // The first step's pixel, and how a major and a minor step move it.
    int x = 0;
    int y = 0;
    int majorDx = 0;
    int majorDy = 0;
    int minorDx = 0;
    int minorDy = 0;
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
    int minorSign = 1;
    if (w.inc < 0) {
        w.remainder = w.den - 1 - w.remainder;
        w.inc = -w.inc;
        w.minorStep = -w.minorStep;
        minorSign = -1;
    }
    w.x = first.x;
    w.y = first.y;
    const int major = int(line.majorStep);
    w.majorDx = line.xMajor ? major : 0;
    w.majorDy = line.xMajor ? 0 : major;
    w.minorDx = line.xMajor ? 0 : minorSign;
    w.minorDy = line.xMajor ? minorSign : 0;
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

// Paints the walk's pixels as walkLine does and marks them in rows (a span per image row) in the
// same steps, without looking at a pixel: a line marks the pixels it paints. With Check (the
// line's box reaches into the last text's box, text) its pixels in that box are joined to
// textRows, a span a row of the box, and the result tells whether there were any.
//
// A line along x keeps a row for a run of steps and changes it on a minor step: each row is
// joined once, from the run's first x to its last. A line along y takes a row a step.
template <PenMode Mode, bool Dotted, bool Straight, bool Check>
bool walkAndMark(Color* data, Span* rows, LineWalk w, bool xMajor, Color pen, Color gap,
                 const Rect& text, Span* textRows)
{
    bool hit = false;
    const auto paint = [&] {
        data[w.index] = rasterOp(Mode, data[w.index], Dotted && w.phase >= DotOn ? gap : pen);
        if (Dotted && ++w.phase == DotPeriod)
            w.phase = 0;
    };
    const auto join = [&](int row, int left, int right) {
        Span& s = rows[row];
        s.left = std::min(s.left, left);
        s.right = std::max(s.right, right);
        if constexpr (Check) {
            if (row >= text.top && row < text.bottom && left < text.right && text.left < right) {
                hit = true;
                Span& t = textRows[row - text.top];
                t.left = std::min(t.left, std::max(left, text.left));
                t.right = std::max(t.right, std::min(right, text.right));
            }
        }
    };
    int x = w.x;
    int y = w.y;
    if (xMajor) {
        const int dx = w.majorDx;
        int runStart = x;
        paint();
        for (long long n = w.count - 1; n > 0; --n) {
            w.index += w.majorStep;
            if constexpr (!Straight) {
                w.remainder += w.inc;
                if (w.remainder >= w.den) {
                    w.remainder -= w.den;
                    w.index += w.minorStep;
                    join(y, std::min(runStart, x), std::max(runStart, x) + 1);
                    y += w.minorDy;
                    runStart = x + dx;
                }
            }
            x += dx;
            paint();
        }
        join(y, std::min(runStart, x), std::max(runStart, x) + 1);
        return hit;
    }
    if constexpr (!Check) {
        // The row's span followed by pointer: nothing else needs the row.
        Span* s = rows + y;
        const auto step = [&] {
            paint();
            s->left = std::min(s->left, x);
            s->right = std::max(s->right, x + 1);
        };
        step();
        for (long long n = w.count - 1; n > 0; --n) {
            w.index += w.majorStep;
            s += w.majorDy;
            if constexpr (!Straight) {
                w.remainder += w.inc;
                if (w.remainder >= w.den) {
                    w.remainder -= w.den;
                    w.index += w.minorStep;
                    x += w.minorDx;
                }
            }
            step();
        }
        return hit;
    }
    for (long long n = w.count; n > 0; --n) {
        paint();
        join(y, x, x + 1);
        w.index += w.majorStep;
        y += w.majorDy;
        if constexpr (!Straight) {
            w.remainder += w.inc;
            if (w.remainder >= w.den) {
                w.remainder -= w.den;
                w.index += w.minorStep;
                x += w.minorDx;
            }
        }
    }
    return hit;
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
    // A line whose ends both lie on the image lies on it whole (the dial's needles): all its
    // steps are visible without solving for them.
    const auto onIt = [this](Point p) {
        return p.x >= 0 && p.y >= 0 && p.x < width_ && p.y < height_;
    };
    const StepRange visible =
        onIt(from) && onIt(to) ? StepRange{0, line.steps - 1} : visibleSteps(line, width_, height_);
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
    bool intoText = true;
    // One loop per pen mode, dot style and shape, each with its choices fixed.
    withFixedMode(pen.mode, [&](auto fixed) {
        constexpr PenMode Mode = decltype(fixed)::value;
        if (straight && line.xMajor && !dotted) {
            paintSpan<Mode>(first.y, std::min(first.x, last.x), std::max(first.x, last.x) + 1,
                            penColor);
            return;
        }
        // Not-xor with white for pen and gaps changes nothing; any other line marks its pixels.
        const bool changes = !(Mode == PenMode::NotXor && (penColor & ColorMask) == clWhite &&
                               (!dotted || (gapColor & ColorMask) == clWhite));
        const Rect lineBox = boxOf(first, last);
        TextShown& text = lastText_;
        const Rect& textBox = text.box;
        const bool check = text.state != TextState::Spent && lineBox.left < textBox.right &&
            textBox.left < lineBox.right && lineBox.top < textBox.bottom &&
            textBox.top < lineBox.bottom;
        if (!changes) {
            if (straight)
                dotted ? walkLine<Mode, true, true>(data, walk, penColor, gapColor)
                       : walkLine<Mode, false, true>(data, walk, penColor, gapColor);
            else
                dotted ? walkLine<Mode, true, false>(data, walk, penColor, gapColor)
                       : walkLine<Mode, false, false>(data, walk, penColor, gapColor);
            return;
        }
        // Painted and marked in one pass, one loop for each of the choices.
        const auto walkWith = [&](auto dottedConstant, auto straightConstant) {
            constexpr bool D = decltype(dottedConstant)::value;
            constexpr bool S = decltype(straightConstant)::value;
            Span* const rows = changes_.rows_.data();
            return check ? walkAndMark<Mode, D, S, true>(data, rows, walk, line.xMajor, penColor,
                                                         gapColor, textBox, text.damage.data())
                         : walkAndMark<Mode, D, S, false>(data, rows, walk, line.xMajor, penColor,
                                                          gapColor, textBox, nullptr);
        };
        using Yes = std::true_type;
        using No = std::false_type;
        const bool hit = straight ? (dotted ? walkWith(Yes{}, Yes{}) : walkWith(No{}, Yes{}))
                                  : (dotted ? walkWith(Yes{}, No{}) : walkWith(No{}, No{}));
        if (hit)
            text.state = TextState::Lines;
        // The line's pixels in the text's box are in its damage now: the text is not spent.
        intoText = false;
        changes_.grow(lineBox);
    });
    // Both coordinates move one way only, so the first and the last lit pixel span the lit box.
    // A line whose box reaches into the last text's may still pass beside its pixels.
    markDirty(boxOf(first, last), intoText);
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
            if (y == y1 || y == bottom) {
                paintSpan<Mode>(y, clip.left, clip.right, penColor);
                continue;
            }
            if (leftOnImage)
                paintPixel<Mode>(x1, y, penColor);
            paintSpan<Mode>(y, insideLeft, insideRight, brushColor);
            if (rightOnImage)
                paintPixel<Mode>(right, y, penColor);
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
        // A row's outline, inside and outline again in one pass, its changes marked once: the
        // hub's rows are a few pixels each, and the dial draws it twice a showing.
        for (const EllipseRows::Row& r : rows) {
            Color* const p = row(r.y);
            int first = INT_MAX;
            int last = INT_MIN;
            const auto part = [&](int from, int to, Color source) {
                for (int x = from; x < to; ++x) {
                    const Color value = rasterOp(Mode, p[x], source);
                    if (value == p[x])
                        continue;
                    p[x] = value;
                    first = std::min(first, x);
                    last = x;
                }
            };
            part(r.first, r.inFirst, penColor);
            part(r.inFirst, r.inEnd, brushColor);
            part(r.inEnd, r.end, penColor);
            if (first <= last)
                changes_.add(r.y, first, last + 1);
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
    const Color background = brush.color & ColorMask;
    const Color ink = font.color & ColorMask;
    // The text drawn last, drawn again where it stands with nothing drawn into its box since
    // (the dial's caption, while the needles pass beside it): every pixel would stay.
    TextShown& shown = lastText_;
    const bool same = shown.state != TextState::Spent && shown.x == x && shown.y == y &&
        shown.face == face && shown.background == background && shown.ink == ink &&
        shown.text == text;
    if (same && shown.state == TextState::Intact) {
        markDirty(clip);
        shown.state = TextState::Intact;
        return;
    }
    const std::vector<Color>& box = run.pixels(background, ink);
    const auto boxRow = [&](int r) {
        return box.data() + std::size_t(r - y) * std::size_t(run.width);
    };
    if (same) {
        // Only lines were drawn into the box since (a needle through the dial's caption): their
        // pixels are put back, and nothing else in the box is looked at.
        for (int r = clip.top; r < clip.bottom; ++r) {
            Span& d = shown.damage[std::size_t(r - clip.top)];
            if (d.isEmpty())
                continue;
            // A line leaves a pixel or a few in a row of the box.
            const Color* const from = boxRow(r);
            Color* const to = row(r);
            int first = INT_MAX;
            int last = INT_MIN;
            for (int i = d.left; i < d.right; ++i) {
                const Color c = from[i - x];
                if (to[i] == c)
                    continue;
                to[i] = c;
                first = std::min(first, i);
                last = i;
            }
            if (first <= last)
                changes_.add(r, first, last + 1);
            d = Span{};
        }
        markDirty(clip);
        shown.state = TextState::Intact;
        return;
    }
    // A text drawn again over itself (the dial's caption, twice a showing) changes nothing: only
    // the stretch of each row from its first changed pixel to its last is copied and marked.
    const int n = clip.right - clip.left;
    for (int r = clip.top; r < clip.bottom; ++r) {
        const Color* const from = boxRow(r) + (clip.left - x);
        Color* const to = row(r) + clip.left;
        if (std::memcmp(from, to, std::size_t(n) * sizeof(Color)) == 0)
            continue;
        const int first = firstDifferent(from, to, 0, n);
        const int last = lastDifferent(from, to, first, n);
        std::copy(from + first, from + last + 1, to + first);
        changes_.add(r, clip.left + first, clip.left + last + 1);
    }
    markDirty(clip);
    shown.x = x;
    shown.y = y;
    shown.face = face;
    shown.background = background;
    shown.ink = ink;
    shown.text.assign(text);
    shown.box = clip;
    shown.state = TextState::Intact;
    shown.damage.assign(std::size_t(clip.bottom - clip.top), Span{});
}

bool Canvas::savePng(const std::string& path) const
{
    return writePng(path, width_, height_, pixels_);
}

}  // namespace konsivo
