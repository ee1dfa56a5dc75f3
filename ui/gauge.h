#pragma once
// A horizontal bar gauge: a black bar growing from the left on a white ground, inside a one-pixel
// black border, no text. Its progress runs from 0 to 100; a value outside shows as the nearest end.

#include <QWidget>

namespace konsivo {

class Gauge : public QWidget {
    Q_OBJECT

public:
    static constexpr int Maximum = 100;

    explicit Gauge(QWidget* parent = nullptr);

    // Kept as given; only the drawing clamps it.
    void setProgress(int progress);
    int progress() const { return progress_; }
    // How many of the columns inside the border the bar fills.
    int barWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
};

}  // namespace konsivo
