/*
 * Shows a Canvas in a widget through a QImage copy of its pixels, so that painting reads the copy
 * and not the canvas itself. The constructor fills the copy whole; afterwards refresh() takes the
 * canvas's dirty rectangle, copies that part and asks Qt to repaint it. Drawing on the canvas
 * therefore stays off the screen until refresh() is called.
 */
#include "display/qt/canvas_view.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>

namespace konsivo {

namespace {

// The canvas keeps 0x00RRGGBB; an RGB32 image wants its top byte set.
constexpr std::uint32_t OpaqueAlpha = 0xFF000000u;

}  // namespace

CanvasView::CanvasView(QWidget* parent, Canvas& canvas)
    : QWidget(parent), canvas_(canvas), image_(canvas.width(), canvas.height(), QImage::Format_RGB32)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(canvas.width(), canvas.height());
    // Discards the changes gathered so far, as the full copy below includes them.
    canvas_.takeDirty();
    copyPixels(Rect{0, 0, canvas.width(), canvas.height()});
}

void CanvasView::refresh()
{
    Rect r = canvas_.takeDirty();
    // copyPixels checks no bounds: a rectangle past the edges would index outside both buffers.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, canvas_.width());
    r.bottom = std::min(r.bottom, canvas_.height());
    if (r.isEmpty())
        return;
    copyPixels(r);
    update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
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
    const QRect r = event->rect();
    painter.drawImage(r.topLeft(), image_, r);
}

}  // namespace konsivo
