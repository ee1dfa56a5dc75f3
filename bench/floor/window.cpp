// The least a Qt Widgets window with the display's pace can cost on this machine: a window of
// the dial view's size with a 50 ms timer, sent to the X server the way the display sends its
// pictures (QT_XCB_NO_MITSHM=1 unless set). "still" does nothing on a tick; "moving" does what
// a moving needle asks of the toolkit at the least: a line turned a step in an 81 x 81 box,
// repainted through the toolkit, and a new number in a label. whole_program.sh measures both
// beside the display.
//
//   konsivo_floor_window still|moving

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int TickMs = 50;
constexpr int Box = 81;

class Needle : public QWidget {
public:
    Needle() { setFixedSize(Box, Box); }
    void step()
    {
        angle_ = std::fmod(angle_ + 0.05, 3.14159);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const double r = Box / 2.0 - 2;
        p.drawLine(QPointF(Box / 2.0, Box - 2.0),
                   QPointF(Box / 2.0 - r * std::cos(angle_), Box - 2.0 - r * std::sin(angle_)));
    }

private:
    double angle_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool moving = argc == 2 && std::strcmp(argv[1], "moving") == 0;
    if (argc != 2 || (!moving && std::strcmp(argv[1], "still") != 0)) {
        std::fprintf(stderr, "usage: konsivo_floor_window still|moving\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Floor");
    window.resize(215, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* needle = new Needle;
    auto* label = new QLabel("0");
    layout->addWidget(needle);
    layout->addWidget(label);
    window.show();

    int value = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!moving)
            return;
        needle->step();
        value = (value + 1) % 1000;
        label->setText(QString::number(value));
    });
    timer.start(TickMs);
    return app.exec();
}
