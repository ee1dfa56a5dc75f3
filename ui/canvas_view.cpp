#include "ui/canvas_view.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace konsivo {

namespace {

// The canvas keeps 0x00RRGGBB; an RGB32 image wants its top byte set.
constexpr std::uint32_t OpaqueAlpha = 0xFF000000u;

// Rows of changed pixels are repainted in bands of this many rows, each only as wide as its
// changes: a needle's slanted line and the one it replaces fill a small part of their box.
constexpr int BandRows = 8;

// The first x in [from, to) whose drawn pixel differs from the shown one; to if none. Eight at a
// time while they agree, so that the loop over equal pixels vectorizes.
int firstDifferent(const Color* drawn, const std::uint32_t* shown, int from, int to)
{
    int x = from;
    for (; x + 8 <= to; x += 8) {
        std::uint32_t diff = 0;
        for (int i = 0; i < 8; ++i)
            diff |= (drawn[x + i] | OpaqueAlpha) ^ shown[x + i];
        if (diff != 0)
            break;
    }
    while (x < to && (drawn[x] | OpaqueAlpha) == shown[x])
        ++x;
    return x;
}

}  // namespace

CanvasView::CanvasView(QWidget* parent, Canvas& canvas)
    : QWidget(parent), canvas_(canvas), image_(canvas.width(), canvas.height(), QImage::Format_RGB32)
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
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, canvas_.width());
    r.bottom = std::min(r.bottom, canvas_.height());
    if (r.isEmpty())
        return;
    // A drawing often puts back what was there (the caption drawn again, a needle inverted away
    // and drawn in the same place): only pixels that differ from those shown are repainted.
    QRegion changed;
    for (int top = r.top; top < r.bottom; top += BandRows) {
        const Rect band = changedPixels(Rect{r.left, top, r.right, std::min(top + BandRows, r.bottom)});
        if (band.isEmpty())
            continue;
        copyPixels(band);
        changed += QRect(band.left, band.top, band.right - band.left, band.bottom - band.top);
    }
    if (!changed.isEmpty())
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
        int last = r.right - 1;
        while ((drawn[last] | OpaqueAlpha) == shown[last])
            --last;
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

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    for (const QRect& r : event->region())
        painter.drawImage(r.topLeft(), image_, r);
}

}  // namespace konsivo
