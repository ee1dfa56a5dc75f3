#pragma once
// Shows one of the form's canvases. The model draws; this widget copies the pixels the canvas
// says it changed since the last refresh and repaints them, band by band; it compares nothing.
// A hidden view looks at nothing until it is shown again.

#include <QImage>
#include <QWidget>

#include "raster/canvas.h"

namespace konsivo {

class CanvasView : public QWidget {
public:
    CanvasView(QWidget* parent, Canvas& canvas);

    // Copies and repaints the canvas's changes, and clears them; cheap when nothing changed.
    void refresh();
    // The pixels as shown, for tests.
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void copyPixels(int y, Span s);

    Canvas& canvas_;
    QImage image_;
};

}  // namespace konsivo
