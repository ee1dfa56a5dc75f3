#include "ui/track_bar.h"

#include <optional>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionSlider>

namespace konsivo {

namespace {

// A held press beside the slider repeats its page step after this delay, then at this interval.
constexpr int PageRepeatDelayMs = 500;
constexpr int PageRepeatIntervalMs = 50;

// The track bar's own keys, the same for both orientations.
std::optional<QAbstractSlider::SliderAction> actionForKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Right:
    case Qt::Key_Down: return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp: return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown: return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home: return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End: return QAbstractSlider::SliderToMaximum;
    default: return std::nullopt;
    }
}

}  // namespace

TrackBar::TrackBar(QWidget* parent, const TrackBarState& state, std::function<void(int)> onChange)
    : QSlider(state.vertical ? Qt::Vertical : Qt::Horizontal, parent),
      tag_(state.tag),
      onChange_(std::move(onChange))
{
    setRange(0, state.max);
    setSingleStep(state.lineSize);
    setPageStep(state.pageSize);
    setTickInterval(state.frequency);
    setTickPosition(QSlider::TicksBelow);  // the same value as TicksRight
    if (state.vertical) {
        setInvertedAppearance(true);
        setInvertedControls(true);
    }
    // The Windows track bar fills no part of its channel; the style's fill from the minimum would
    // show a vertical bar's position, which is not its level, as a growing bar from the top.
    QPalette plain = palette();
    plain.setColor(QPalette::Highlight, plain.color(QPalette::Window).darker(110));
    setPalette(plain);
    setTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setValue(state.position);

    // Emitted after the slider position has moved and before the value follows it: the position
    // the notification leaves is sliderPosition().
    connect(this, &QAbstractSlider::actionTriggered, this,
            [this](int) { notify(sliderPosition()); });
}

QRect TrackBar::sliderRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int TrackBar::sideOfSlider(QPoint pointer) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect slider =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int at = horizontal ? pointer.x() : pointer.y();
    const int first = horizontal ? slider.left() : slider.top();
    const int last = horizontal ? slider.right() : slider.bottom();
    const int onScreen = at < first ? -1 : at > last ? 1 : 0;
    // Upside down, position 0 lies at the right or bottom end.
    return option.upsideDown ? -onScreen : onScreen;
}

void TrackBar::pageTowardPointer()
{
    // Only a step that moves the slider toward the pointer is taken and notified: once the slider
    // has reached the pointer (or the end), the held press waits, silent, for the pointer to move
    // on or for the release.
    if (pageSide_ == 0 || sideOfSlider(pointer_) != pageSide_)
        return;
    if (pageSide_ > 0 ? sliderPosition() >= maximum() : sliderPosition() <= minimum())
        return;
    triggerAction(pageSide_ > 0 ? SliderPageStepAdd : SliderPageStepSub);
}

void TrackBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != pageTimer_.timerId()) {
        QSlider::timerEvent(event);
        return;
    }
    // The release went elsewhere (a modal box took the mouse): the press is over.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        stopMouseRepeat();
        return;
    }
    if (!pageRepeating_) {
        pageRepeating_ = true;
        pageTimer_.start(PageRepeatIntervalMs, this);
    }
    pageTowardPointer();
}

void TrackBar::stopMouseRepeat()
{
    pageTimer_.stop();
    paging_ = false;
    pageRepeating_ = false;
    setRepeatAction(SliderNoAction);
    if (isSliderDown())
        setSliderDown(false);
    mouseDown_ = false;
}

void TrackBar::hideEvent(QHideEvent* event)
{
    // Hidden with the window (the mixer went off) or with the panel while a click repeats: no
    // further steps.
    stopMouseRepeat();
    QSlider::hideEvent(event);
}

void TrackBar::setPosition(int position) { setValue(position); }

void TrackBar::notify(int position)
{
    if (onChange_)
        onChange_(position);
}

void TrackBar::keyPressEvent(QKeyEvent* event)
{
    const auto action = actionForKey(event->key());
    if (!action || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QSlider::keyPressEvent(event);
        return;
    }
    triggerAction(*action);
    event->accept();
}

void TrackBar::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats as press and release pairs marked auto-repeat; only the last release
    // ends the key's notifications.
    if (actionForKey(event->key()) && !event->isAutoRepeat()) {
        event->accept();
        notify(value());
        return;
    }
    QSlider::keyReleaseEvent(event);
}

void TrackBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const bool besideSlider = event->button() == Qt::LeftButton &&
        event->buttons() == Qt::LeftButton && minimum() < maximum() && !sliderRect().contains(at);
    if (!besideSlider) {
        // The slider itself: a drag, which the slider runs.
        QSlider::mousePressEvent(event);
        if (event->button() == Qt::LeftButton)
            mouseDown_ = true;
        return;
    }
    event->accept();
    mouseDown_ = true;
    paging_ = true;
    pageRepeating_ = false;
    pointer_ = at;
    pageSide_ = sideOfSlider(at);
    pageTowardPointer();
    pageTimer_.start(PageRepeatDelayMs, this);
}

void TrackBar::mouseMoveEvent(QMouseEvent* event)
{
    if (paging_) {
        pointer_ = event->position().toPoint();
        event->accept();
        return;
    }
    QSlider::mouseMoveEvent(event);
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && paging_) {
        stopMouseRepeat();
        event->accept();
        notify(value());
        return;
    }
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && mouseDown_) {
        mouseDown_ = false;
        notify(value());
    }
}

}  // namespace konsivo
