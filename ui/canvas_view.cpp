#include "ui/canvas_view.h"

#include <algorithm>
#include <cstring>

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace konsivo {

namespace {

// The canvas keeps 0x00RRGGBB; an RGB32 image wants its top byte set.
constexpr std::uint32_t OpaqueAlpha = 0xFF000000u;

// Rows of changed pixels are looked at in bands of this many rows, each only as wide as its
// changes: a needle's slanted line and the one it replaces fill a small part of their box.
constexpr int BandRows = 8;
// A band joins the rectangle above it unless that leaves out more than this many unchanged
// pixels: each rectangle of its own costs the paint and the flush to the X server about as much
// as painting and sending a thousand pixels more.
constexpr long long JoinSlackPixels = 1024;

long long area(const Rect& r) { return (long long)(r.right - r.left) * (r.bottom - r.top); }

Rect joined(const Rect& a, const Rect& b)
{
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The shown image's pixels carry the opaque top byte, the drawn ones none: a pixel agrees when
// the colour bytes do.
constexpr std::uint32_t ColourBytes = 0x00FFFFFFu;

bool same(Color drawn, std::uint32_t shown) { return ((drawn ^ shown) & ColourBytes) == 0; }

// Eight at a time, two to a 64-bit word: the loops over equal pixels take a fraction of the
// steps one by one would.
bool sameEight(const Color* drawn, const std::uint32_t* shown)
{
    constexpr std::uint64_t PairColourBytes = (std::uint64_t(ColourBytes) << 32) | ColourBytes;
    std::uint64_t d[4];
    std::uint64_t s[4];
    std::memcpy(d, drawn, sizeof d);
    std::memcpy(s, shown, sizeof s);
    return (((d[0] ^ s[0]) | (d[1] ^ s[1]) | (d[2] ^ s[2]) | (d[3] ^ s[3])) & PairColourBytes) == 0;
}

// The first x in [from, to) whose drawn pixel differs from the shown one; to if none.
int firstDifferent(const Color* drawn, const std::uint32_t* shown, int from, int to)
{
    int x = from;
    while (x + 8 <= to && sameEight(drawn + x, shown + x))
        x += 8;
    while (x < to && same(drawn[x], shown[x]))
        ++x;
    return x;
}

// The last x in [from, to) whose drawn pixel differs; some pixel there is known to differ.
int lastDifferent(const Color* drawn, const std::uint32_t* shown, int from, int to)
{
    int end = to;
    while (end - 8 >= from && sameEight(drawn + end - 8, shown + end - 8))
        end -= 8;
    int x = end - 1;
    while (same(drawn[x], shown[x]))
        --x;
    return x;
}

}  // namespace

CanvasView::CanvasView(QWidget* parent, Canvas& canvas)
    : QWidget(parent),
      canvas_(canvas),
      image_(canvas.width(), canvas.height(), QImage::Format_RGB32)
{
    // Every paint covers its whole rectangle with the image: nothing beneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(canvas.width(), canvas.height());
    canvas_.takeDirty();
    copyPixels(Rect{0, 0, canvas.width(), canvas.height()});
}

void CanvasView::refresh()
{
    Rect r = canvas_.takeDirty();
    if (!pending_.isEmpty())
        r = r.isEmpty() ? pending_ : joined(r, pending_);
    pending_ = Rect{};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, canvas_.width());
    r.bottom = std::min(r.bottom, canvas_.height());
    if (r.isEmpty())
        return;
    // A view the form has hidden shows nothing: what was drawn meanwhile is looked at once it is
    // shown again (the curve goes on under the dial view). A view that shows with its window is
    // kept up to date before the window is shown.
    QWidget* parent = parentWidget();
    if (parent ? !isVisibleTo(parent) : isHidden()) {
        pending_ = r;
        return;
    }
    // A drawing often puts back what was there (the caption drawn again, a needle inverted away
    // and drawn in the same place): only pixels that differ from those shown are copied.
    bands_.clear();
    for (int top = r.top; top < r.bottom; top += BandRows) {
        const Rect band =
            changedPixels(Rect{r.left, top, r.right, std::min(top + BandRows, r.bottom)});
        if (band.isEmpty())
            continue;
        copyPixels(band);
        bands_.push_back(band);
    }
    if (bands_.empty())
        return;
    QRegion changed;
    Rect open;  // the rectangle the next band may join
    const auto close = [&] {
        if (!open.isEmpty())
            changed += QRect(open.left, open.top, open.right - open.left, open.bottom - open.top);
    };
    for (const Rect& band : bands_) {
        if (!open.isEmpty()) {
            const Rect both = joined(open, band);
            if (area(both) - area(open) - area(band) <= JoinSlackPixels) {
                open = both;
                continue;
            }
        }
        close();
        open = band;
    }
    close();
    update(changed);
}

Rect CanvasView::changedPixels(const Rect& r) const
{
    const auto& pixels = canvas_.pixels();
    const std::size_t w = std::size_t(canvas_.width());
    Rect changed{r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y) {
        const auto* shown = reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y));
        const Color* drawn = pixels.data() + std::size_t(y) * w;
        const int first = firstDifferent(drawn, shown, r.left, r.right);
        if (first == r.right)
            continue;
        const int last = lastDifferent(drawn, shown, first, r.right);
        changed.left = std::min(changed.left, first);
        changed.right = std::max(changed.right, last + 1);
        changed.top = std::min(changed.top, y);
        changed.bottom = y + 1;
    }
    return changed;
}

void CanvasView::copyPixels(const Rect& r)
{
    const auto& pixels = canvas_.pixels();
    const int w = canvas_.width();
    for (int y = r.top; y < r.bottom; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
        for (int x = r.left; x < r.right; ++x)
            line[x] = pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] | OpaqueAlpha;
    }
}

void CanvasView::showEvent(QShowEvent* event)
{
    // The show paints the whole view from the image: what was drawn while it was hidden (already
    // clipped to the canvas) goes into the image first.
    if (!pending_.isEmpty())
        copyPixels(pending_);
    pending_ = Rect{};
    QWidget::showEvent(event);
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    for (const QRect& r : event->region())
        painter.drawImage(r.topLeft(), image_, r);
}

}  // namespace konsivo
