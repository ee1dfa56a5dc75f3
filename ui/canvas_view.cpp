#include "ui/canvas_view.h"

#include <algorithm>
#include <climits>

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "ui/window_picture.h"

namespace konsivo {

namespace {

// The canvas keeps 0x00RRGGBB; an RGB32 image wants its top byte set.
constexpr std::uint32_t OpaqueAlpha = 0xFF000000u;

// The changed rows are repainted in bands of this many rows, each as wide as its rows' changes:
// a needle's slanted line and the one it replaces fill a small part of their box.
constexpr int BandRows = 8;
// A band joins the rectangle above it unless that leaves out more than this many unchanged
// pixels: each rectangle of its own costs the paint and the flush to the X server about as much
// as painting and sending a thousand pixels more.
constexpr long long JoinSlackPixels = 1024;

long long area(const Rect& r) { return (long long)(r.right - r.left) * (r.bottom - r.top); }

Rect joined(const Rect& a, const Rect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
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
    for (int y = 0; y < canvas.height(); ++y)
        copyPixels(y, Span{0, canvas.width()});
    canvas_.clearChanges();
}

void CanvasView::refresh()
{
    const ChangedRows& changes = canvas_.changes();
    if (changes.isEmpty())
        return;
    // A view the form has hidden shows nothing: what was drawn meanwhile stays in the canvas's
    // changes until it is shown again (the curve goes on under the dial view). A view that shows
    // with its window is kept up to date before the window is shown.
    QWidget* parent = parentWidget();
    if (parent ? !isVisibleTo(parent) : isHidden())
        return;
    // Only the pixels the canvas changed are copied and repainted, band by band.
    QRegion region;
    Rect open;  // the rectangle the next band may join
    const auto close = [&] {
        if (!open.isEmpty())
            region += QRect(open.left, open.top, open.right - open.left, open.bottom - open.top);
    };
    const Rect& bounds = changes.bounds();
    for (int top = bounds.top; top < bounds.bottom; top += BandRows) {
        const int bottom = std::min(top + BandRows, bounds.bottom);
        Rect band{INT_MAX, -1, INT_MIN, -1};
        for (int y = top; y < bottom; ++y) {
            const Span s = changes.row(y);
            if (s.isEmpty())
                continue;
            copyPixels(y, s);
            band.left = std::min(band.left, s.left);
            band.right = std::max(band.right, s.right);
            if (band.top < 0)
                band.top = y;
            band.bottom = y + 1;
        }
        if (band.top < 0)
            continue;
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
    canvas_.clearChanges();
    update(region);
}

void CanvasView::copyPixels(int y, Span s)
{
    const Color* from = canvas_.pixels().data() + std::size_t(y) * std::size_t(canvas_.width());
    auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
    for (int x = s.left; x < s.right; ++x)
        line[x] = from[x] | OpaqueAlpha;
}

void CanvasView::showEvent(QShowEvent* event)
{
    // The show paints the whole view from the image: what was drawn while it was hidden goes
    // into the image first.
    const ChangedRows& changes = canvas_.changes();
    for (int y = changes.bounds().top; y < changes.bounds().bottom; ++y)
        copyPixels(y, changes.row(y));
    canvas_.clearChanges();
    QWidget::showEvent(event);
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    // Into the window's picture the bands are copied as they are; anywhere else (a grab, a
    // picture of another kind) a painter draws them.
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    if (copyInto(windowPicture(device, offset, sharedPainter()), image_, event->region()))
        return;
    QPainter painter(this);
    for (const QRect& r : event->region())
        painter.drawImage(r.topLeft(), image_, r);
}

}  // namespace konsivo
