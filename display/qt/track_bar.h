#pragma once
// One of the form's seven track bars on a QSlider, set up from its TrackBarState: orientation,
// range 0..Max, line and page steps, a tick every Frequency positions below or right of the bar,
// and for a vertical bar position 0 at the top. The change handler runs for every notification the
// operator causes, as the Windows track bar sends them: each arrow key (Left and Up lower the
// position, Right and Down raise it, whatever the orientation), Page Up (lower) and Page Down,
// Home and End, each step of a drag, each page step of a click beside the slider, the release of
// the mouse button that ends a drag or a click, and the release of one of those keys; also when the
// position stays as it was. setPosition, the program's own setting, runs no handler.

#include <functional>

#include <QSlider>

#include "display/form_state.h"

namespace konsivo {

class TrackBar : public QSlider {
    Q_OBJECT

public:
    // onChange gets the position the notification leaves the bar at.
    TrackBar(QWidget* parent, const TrackBarState& state,
             std::function<void(int position)> onChange);

    void setPosition(int position);
    int tag() const { return tag_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void notify(int position);
    void stopMouseRepeat();

    int tag_ = 0;
    bool mouseDown_ = false;
    std::function<void(int)> onChange_;
};

}  // namespace konsivo
