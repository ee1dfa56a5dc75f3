#pragma once
// A widget's paint event on the window's own picture (the backing store, an image of 32-bit
// pixels) can copy finished pixels straight into it: no painter is set up for them, which for the
// few bands a needle's move repaints costs more than the pixels themselves. The copy stays inside
// the event's region, which Qt has already cut to what the widget shows (siblings above it left
// out), as a painter's clip would.

#include <QImage>
#include <QPoint>
#include <QRegion>

class QPaintDevice;
class QPainter;

namespace konsivo {

struct WindowPicture {
    QImage* image = nullptr;
    QPoint origin;  // the widget's (0, 0) in the image
};

// The picture a paint event paints into, from the widget's redirected() and sharedPainter(); no
// image when that is anything else (a render into a pixmap, a scaled screen, another format).
WindowPicture windowPicture(QPaintDevice* redirected, QPoint redirectOffset, QPainter* shared);

// Copies the part of source that lies in region (both in the widget's coordinates, source's
// (0, 0) at the widget's) into the picture. False, copying nothing, when source's pixels cannot
// go into it unconverted.
bool copyInto(const WindowPicture& picture, const QImage& source, const QRegion& region);

}  // namespace konsivo
