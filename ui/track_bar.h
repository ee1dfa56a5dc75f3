#pragma once
// One of the form's seven track bars on a QSlider, set up from its TrackBarState: orientation,
// range 0..Max, line and page steps, a tick every Frequency positions below or right of the bar,
// and for a vertical bar position 0 at the top. The change handler runs for every notification the
// operator causes, as the Windows track bar sends them: each arrow key (Left and Up lower the
// position, Right and Down raise it, whatever the orientation), Page Up (lower) and Page Down,
// Home and End, each step of a drag, each page step of a click beside the slider that moves it,
// the release of the mouse button that ends a drag or a click, and the release of one of those
// keys; also when the position stays as it was. setPosition, the program's own setting, runs no
// handler.
//
// A press anywhere on the bar outside its slider (on the groove or beside it) pages toward the
// pointer, at once and then repeating while held, in the direction the press took: a step is taken
// only while the pointer lies beyond the slider on that side and the slider is not at that end.

#include <functional>

#include <QBasicTimer>
#include <QSlider>

#include "form/form_state.h"

namespace konsivo {

class TrackBar : public QSlider {
    Q_OBJECT

public:
    // onChange gets the position the notification leaves the bar at.
    TrackBar(QWidget* parent, const TrackBarState& state,
             std::function<void(int position)> onChange);

    void setPosition(int position);
    int tag() const { return tag_; }

    // The slider's rectangle in the bar's coordinates.
    QRect sliderRect() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void notify(int position);
    void stopMouseRepeat();
    // -1 when the pointer lies before the slider along the bar (toward position 0), 1 beyond it,
    // 0 when the slider covers it.
    int sideOfSlider(QPoint pointer) const;
    void pageTowardPointer();

    int tag_ = 0;
    bool mouseDown_ = false;
    std::function<void(int)> onChange_;

    // A held press beside the slider.
    bool paging_ = false;
    bool pageRepeating_ = false;
    int pageSide_ = 0;
    QPoint pointer_;
    QBasicTimer pageTimer_;
};

}  // namespace konsivo
