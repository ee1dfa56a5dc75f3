#pragma once
// A horizontal up-down arrow pair: the left arrow lowers the position by one, the right arrow
// raises it, within min..max and without wrapping around. Held down with the left mouse button an
// arrow repeats (first after the auto-repeat delay, then at the interval) while the pointer stays
// on it. Before every step the "changing" handler sees the position from before the step; after
// it the "stepped" handler sees the step's delta; when any mouse button that was pressed on the
// widget is released, the "mouse up" handler runs, whether or not the position moved. Repeating
// stops when the widget is hidden or the left button is found up without its release reaching the
// widget (a modal box took the mouse).

#include <functional>

#include <QTimer>
#include <QWidget>

namespace konsivo {

class UpDown : public QWidget {
    Q_OBJECT

public:
    enum class Arrow { None, Left, Right };

    explicit UpDown(QWidget* parent = nullptr);

    int position() const { return position_; }
    // The program's own setting: kept as given, no handler runs.
    void setPosition(int position);
    void setRange(int min, int max);
    int minimum() const { return min_; }
    int maximum() const { return max_; }

    void setAutoRepeatDelay(int ms) { repeatDelayMs_ = ms; }
    void setAutoRepeatInterval(int ms) { repeatIntervalMs_ = ms; }
    int autoRepeatDelay() const { return repeatDelayMs_; }
    int autoRepeatInterval() const { return repeatIntervalMs_; }

    void setChangingHandler(std::function<void(int positionBefore)> handler);
    void setSteppedHandler(std::function<void(int delta)> handler);
    void setMouseUpHandler(std::function<void(Qt::MouseButton button)> handler);

    // Which arrow lies under a point of the widget.
    Arrow arrowAt(QPoint pos) const;
    Arrow pressedArrow() const { return pressed_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void step();
    void repeat();
    void stopRepeat();

    int position_ = 0;
    int min_ = 0;
    int max_ = 100;
    int repeatDelayMs_ = 300;
    int repeatIntervalMs_ = 100;
    Arrow pressed_ = Arrow::None;
    bool pointerOnArrow_ = false;
    Qt::MouseButtons buttonsDown_;
    QTimer repeatTimer_;
    std::function<void(int)> changing_;
    std::function<void(int)> stepped_;
    std::function<void(Qt::MouseButton)> mouseUp_;
};

}  // namespace konsivo
