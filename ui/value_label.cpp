#include "ui/value_label.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include "ui/window_picture.h"

namespace konsivo {

void ValueLabel::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    const Key key{text(),
                  palette().color(QPalette::Window).rgba(),
                  palette().color(QPalette::WindowText).rgba(),
                  width(),
                  height(),
                  ratio};
    if (auto it = images_.find(key); it != images_.end()) {
        // Straight into the window's picture where it can take the kept pixels as they are.
        QPoint offset;
        QPaintDevice* device = redirected(&offset);
        if (copyInto(windowPicture(device, offset, sharedPainter()), it->second, event->region()))
            return;
        QPainter painter(this);
        const QRect r = event->rect();
        painter.drawImage(r.topLeft(), it->second,
                          QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
        return;
    }
    QLabel::paintEvent(event);
    // Painted whole into an image (the window's backing store): those pixels are the picture of
    // this text from now on.
    if (event->rect() != rect())
        return;
    QPainter painter(this);
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform toDevice = painter.deviceTransform();
    painter.end();
    if (!device || device->devType() != QInternal::Image || toDevice.type() > QTransform::TxScale)
        return;
    const auto* painted = static_cast<const QImage*>(device);
    const QRect source = toDevice.mapRect(QRectF(rect())).toAlignedRect();
    if (source.size() != (QSizeF(size()) * ratio).toSize() || !painted->rect().contains(source))
        return;
    if (images_.size() >= MaxImages)
        images_.clear();
    QImage image = painted->copy(source);
    image.setDevicePixelRatio(ratio);
    images_.emplace(key, std::move(image));
}

}  // namespace konsivo
