#include "display/qt/track_bar.h"

#include <optional>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

namespace konsivo {

namespace {

// The track bar's own keys, the same for both orientations.
std::optional<QAbstractSlider::SliderAction> actionForKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
        return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
        return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
        return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
        return QAbstractSlider::SliderToMaximum;
    default:
        return std::nullopt;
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
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // A held click beside the slider repeats on the slider's own timer; when its release went
        // elsewhere (a modal box took the mouse) this step is the last.
        if ((action == SliderPageStepAdd || action == SliderPageStepSub) &&
            !(QGuiApplication::mouseButtons() & Qt::LeftButton))
            stopMouseRepeat();
        notify(sliderPosition());
    });
}

void TrackBar::stopMouseRepeat()
{
    setRepeatAction(SliderNoAction);
    if (isSliderDown())
        setSliderDown(false);
    mouseDown_ = false;
}

void TrackBar::hideEvent(QHideEvent* event)
{
    // Hidden with the window (the mixer went off) while a click repeats: no further steps.
    stopMouseRepeat();
    QSlider::hideEvent(event);
}

void TrackBar::setPosition(int position)
{
    setValue(position);
}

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
    QSlider::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        mouseDown_ = true;
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && mouseDown_) {
        mouseDown_ = false;
        notify(value());
    }
}

}  // namespace konsivo
