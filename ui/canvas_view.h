#pragma once
// Shows one of the form's canvases. The model draws; this widget only copies the pixels that
// changed since the last refresh and repaints, band by band, the box of those that differ from
// what it shows. A hidden view looks at nothing until it is shown again.

#include <vector>

#include <QImage>
#include <QWidget>

#include "raster/canvas.h"

namespace konsivo {

class CanvasView : public QWidget {
public:
    CanvasView(QWidget* parent, Canvas& canvas);

    // Takes the canvas's dirty rectangle and repaints it; cheap when nothing changed.
    void refresh();
    // The pixels as shown, for tests.
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The box, within r, of the canvas pixels that differ from the image shown; empty if none.
    Rect changedPixels(const Rect& r) const;
    void copyPixels(const Rect& r);

    Canvas& canvas_;
    QImage image_;
    // What was drawn while the view was hidden, not yet looked at.
    Rect pending_;
    // The rectangles of changed pixels the last refresh copied, row band by row band.
    std::vector<Rect> bands_;
};

}  // namespace konsivo
