#include "ui/updown.h"

#include <algorithm>
#include <cstdint>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionButton>

namespace konsivo {

UpDown::UpDown(QWidget* parent)
    : QWidget(parent)
{
    repeatTimer_.setSingleShot(false);
    connect(&repeatTimer_, &QTimer::timeout, this, &UpDown::repeat);
}

void UpDown::setPosition(int position) { position_ = position; }

void UpDown::setRange(int min, int max)
{
    min_ = min;
    max_ = std::max(min, max);
}

void UpDown::setChangingHandler(std::function<void(int)> handler)
{
    changing_ = std::move(handler);
}
void UpDown::setSteppedHandler(std::function<void(int)> handler) { stepped_ = std::move(handler); }
void UpDown::setMouseUpHandler(std::function<void(Qt::MouseButton)> handler)
{
    mouseUp_ = std::move(handler);
}

UpDown::Arrow UpDown::arrowAt(QPoint pos) const
{
    if (!rect().contains(pos))
        return Arrow::None;
    return pos.x() < width() / 2 ? Arrow::Left : Arrow::Right;
}

QSize UpDown::sizeHint() const { return {26, 13}; }

void UpDown::step()
{
    const int delta = pressed_ == Arrow::Left ? -1 : 1;
    if (changing_)
        changing_(position_);
    // A position outside the range (set by the program) comes back to the end nearest the step.
    position_ =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{position_} + delta, min_, max_));
    if (stepped_)
        stepped_(delta);
    update();
}

void UpDown::repeat()
{
    // A release that went elsewhere (a modal box took the mouse, the window was hidden) must not
    // leave the arrow stepping on its own.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !isVisible()) {
        stopRepeat();
        return;
    }
    repeatTimer_.setInterval(repeatIntervalMs_);
    if (pressed_ != Arrow::None && pointerOnArrow_)
        step();
}

void UpDown::stopRepeat()
{
    repeatTimer_.stop();
    if (pressed_ != Arrow::None) {
        pressed_ = Arrow::None;
        update();
    }
}

void UpDown::hideEvent(QHideEvent* event)
{
    stopRepeat();
    QWidget::hideEvent(event);
}

void UpDown::mousePressEvent(QMouseEvent* event)
{
    buttonsDown_ |= event->button();
    event->accept();
    if (event->button() != Qt::LeftButton || pressed_ != Arrow::None)
        return;
    pressed_ = arrowAt(event->position().toPoint());
    if (pressed_ == Arrow::None)
        return;
    pointerOnArrow_ = true;
    step();
    repeatTimer_.start(repeatDelayMs_);
}

void UpDown::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ == Arrow::None)
        return;
    const bool on = arrowAt(event->position().toPoint()) == pressed_;
    if (on != pointerOnArrow_) {
        pointerOnArrow_ = on;
        update();
    }
}

void UpDown::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!(buttonsDown_ & event->button()))
        return;
    buttonsDown_ &= ~Qt::MouseButtons(event->button());
    if (event->button() == Qt::LeftButton)
        stopRepeat();
    if (mouseUp_)
        mouseUp_(event->button());
}

void UpDown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int half = width() / 2;
    const QRect halves[] = {QRect(0, 0, half, height()), QRect(half, 0, width() - half, height())};
    for (int i = 0; i < 2; ++i) {
        const Arrow arrow = i == 0 ? Arrow::Left : Arrow::Right;
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = halves[i];
        const bool down = pressed_ == arrow && pointerOnArrow_;
        option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &p, this);

        // A small solid triangle in the middle of its half, pointing its way.
        const QRect r = halves[i];
        const int cx = r.center().x() + (down ? 1 : 0);
        const int cy = r.center().y() + (down ? 1 : 0);
        const int s = std::max(1, std::min(r.width(), r.height()) / 3);
        QPolygon tri;
        if (arrow == Arrow::Left)
            tri << QPoint(cx - s / 2 - 1, cy) << QPoint(cx + s / 2, cy - s)
                << QPoint(cx + s / 2, cy + s);
        else
            tri << QPoint(cx + s / 2 + 1, cy) << QPoint(cx - s / 2, cy - s)
                << QPoint(cx - s / 2, cy + s);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? palette().buttonText() : palette().mid());
        p.drawPolygon(tri);
    }
}

}  // namespace konsivo
