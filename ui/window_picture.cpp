#include "ui/window_picture.h"

#include <cstring>

#include <QPaintDevice>

namespace konsivo {

namespace {

// 0xAARRGGBB in a 32-bit word, the pixels opaque: the same bytes in any of them.
bool wordPixels(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
        f == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

WindowPicture windowPicture(QPaintDevice* redirected, QPoint redirectOffset, QPainter* shared)
{
    if (shared || !redirected || redirected->devType() != QInternal::Image)
        return {};
    auto* image = static_cast<QImage*>(redirected);
    if (image->devicePixelRatio() != 1.0 || !wordPixels(image->format()))
        return {};
    // A paint redirected to the window's picture is offset by minus the widget's place in it.
    return WindowPicture{image, -redirectOffset};
}

bool copyInto(const WindowPicture& picture, const QImage& source, const QRegion& region)
{
    if (!picture.image || source.devicePixelRatio() != 1.0 || !wordPixels(source.format()) ||
        (source.format() != QImage::Format_RGB32 && source.format() != picture.image->format()))
        return false;
    QImage& target = *picture.image;
    const QRect onTarget = target.rect().translated(-picture.origin);
    for (const QRect& r : region) {
        const QRect part = r & source.rect() & onTarget;
        if (part.isEmpty())
            continue;
        const std::size_t bytes = std::size_t(part.width()) * 4;
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memcpy(target.scanLine(y + picture.origin.y()) +
                            std::size_t(part.left() + picture.origin.x()) * 4,
                        source.constScanLine(y) + std::size_t(part.left()) * 4, bytes);
    }
    return true;
}

}  // namespace konsivo
