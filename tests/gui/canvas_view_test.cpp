// A canvas view shows exactly the canvas's pixels after every refresh, whatever was drawn: lines
// far apart (rows looked at band by band, joined or not), a needle inverted away, pixels that
// differ only at a row's ends or in the middle of a run of equal ones, lines off the image. A hidden
// view catches up when it is shown. A needle's move repaints only the rows its two needles lie on,
// and a drawing that puts back what was there repaints nothing.

#include <functional>

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

#include "display/dial.h"
#include "form/form_state.h"
#include "raster/canvas.h"
#include "support/qt_app.h"
#include "ui/canvas_view.h"

namespace konsivo {
namespace {

using test::guiApp;

// The first pixel where the view and the canvas differ, as "x,y", or "" when none does.
std::string firstDifference(const CanvasView& view, const Canvas& canvas)
{
    const QImage& shown = view.image();
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFFu) != canvas.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y);
    return {};
}

TEST(CanvasView, ShowsTheCanvasAfterEveryRefresh)
{
    guiApp();
    QWidget parent;
    Canvas canvas(384, 177);
    CanvasView view(&parent, canvas);
    struct Step {
        const char* what;
        void (*draw)(Canvas&);
    };
    const Step steps[] = {
        {"two slanted lines far apart",
         [](Canvas& c) {
             c.moveTo(3, 2);
             c.lineTo(60, 70);
             c.moveTo(300, 120);
             c.lineTo(380, 176);
         }},
        {"the first inverted away, the second drawn again in black",
         [](Canvas& c) {
             c.pen.mode = PenMode::NotXor;
             c.moveTo(3, 2);
             c.lineTo(60, 70);
             c.pen.mode = PenMode::Black;
             c.moveTo(300, 120);
             c.lineTo(380, 176);
         }},
        {"one pixel at each end of a row and one in the middle",
         [](Canvas& c) {
             c.pen.mode = PenMode::Copy;
             c.pen.color = clRed;
             for (const int x : {0, 191, 383}) {
                 c.moveTo(x, 40);
                 c.lineTo(x, 41);
             }
         }},
        {"a box across bands and a text over it",
         [](Canvas& c) {
             c.brush.color = clBlue;
             c.rectangle(100, 5, 140, 150);
             c.textOut(90, 60, "Consistency");
         }},
        {"a line leaving the image on both sides",
         [](Canvas& c) {
             c.pen.color = clLime;
             c.moveTo(-50, 170);
             c.lineTo(500, -20);
         }},
        {"a short vertical line in every band's last row",
         [](Canvas& c) {
             c.pen.color = clPurple;
             for (int y = 7; y < 177; y += 8) {
                 c.moveTo(y, y);
                 c.lineTo(y, y + 1);
             }
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.draw(canvas);
        view.refresh();
        EXPECT_EQ(firstDifference(view, canvas), "");
    }
}

// Keeps the region of every paint event the watched widget gets.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget* watched) { watched->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(CanvasView, ANeedleMoveRepaintsTheNeedlesRowsAndNothingPutBack)
{
    guiApp();
    FormState form;
    DrawDial(form, 100);
    ShowConsistency(form, 40);
    QWidget window;
    CanvasView view(&window, form.Image2);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.isVisible(); }));
    QCoreApplication::processEvents();
    PaintRegions regions(&view);

    // From 40 to 41 both needles point up and left; their tails end above the caption's row 100.
    ShowConsistency(form, 41);
    view.refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(firstDifference(view, form.Image2), "");
    ASSERT_GT(regions.paints, 0);
    const QRect painted = regions.painted.boundingRect();
    // The tips at (63, 30) and (67, 28), the tails at (105, 98) and (105, 99).
    EXPECT_GE(painted.top(), 28) << "above the tips";
    EXPECT_GE(painted.left(), 63) << "left of the tips";
    EXPECT_LE(painted.bottom(), 99) << "the caption's rows from 100 on";
    EXPECT_LE(painted.right(), 106) << "right of the tails";

    // The caption and the hub drawn again as they stand: no pixel changes.
    regions.paints = 0;
    form.Image2.textOut(72, 100, "Consistency");
    form.Image2.ellipse(98, 88, 102, 92);
    view.refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(regions.paints, 0);
    EXPECT_EQ(firstDifference(view, form.Image2), "");
}

// The view's place in the window's picture against the canvas: "" when every pixel outside the
// box left out shows the canvas's, else the first that does not, as "x,y".
std::string firstDifferenceOnScreen(QWidget& window, const CanvasView& view, const Canvas& canvas,
                                    const QRect& leftOut)
{
    const auto* shown = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    if (!shown)
        return "no picture";
    const QPoint at = view.mapTo(&window, QPoint(0, 0));
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (!leftOut.contains(x, y) &&
                (shown->pixel(at.x() + x, at.y() + y) & 0xFFFFFFu) != canvas.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y);
    return {};
}

TEST(CanvasView, TheWindowShowsTheCanvasAndTheWidgetsAboveIt)
{
    // Through the window's own painting: the changed bands reach the window's picture at the
    // view's place, and a label lying over the view keeps its pixels, needles passing beneath.
    guiApp();
    QWidget window;
    window.setFixedSize(220, 140);
    window.setAutoFillBackground(true);
    Canvas canvas(180, 100);
    CanvasView view(&window, canvas);
    view.move(11, 7);
    QLabel label(QStringLiteral("57"), &window);
    label.setAutoFillBackground(true);
    label.setGeometry(60, 40, 30, 13);  // the view's (49, 33) to (79, 46)
    const QRect underLabel(49, 33, 30, 13);
    window.show();
    ASSERT_TRUE(test::waitUntil(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();
    const auto* picture = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    ASSERT_NE(picture, nullptr);
    const QImage labelShown = picture->copy(label.geometry());

    const std::function<void(Canvas&)> steps[] = {
        [](Canvas& c) {
            // Needles through the label, and one far from it.
            c.pen.mode = PenMode::Black;
            c.moveTo(0, 0);
            c.lineTo(120, 80);
            c.moveTo(60, 99);
            c.lineTo(70, 0);
            c.moveTo(170, 10);
            c.lineTo(179, 90);
        },
        [](Canvas& c) {
            c.pen.mode = PenMode::NotXor;
            c.moveTo(0, 0);
            c.lineTo(120, 80);
            c.pen.mode = PenMode::Black;
            c.moveTo(0, 50);
            c.lineTo(179, 40);
        },
        [](Canvas& c) {
            c.brush.color = clBlue;
            c.rectangle(30, 20, 110, 60);
            c.textOut(5, 80, "Consistency");
        },
    };
    int step = 0;
    for (const auto& draw : steps) {
        SCOPED_TRACE(step++);
        draw(canvas);
        view.refresh();
        EXPECT_TRUE(test::waitUntil([&] {
            return firstDifferenceOnScreen(window, view, canvas, underLabel).empty();
        })) << firstDifferenceOnScreen(window, view, canvas, underLabel);
        EXPECT_EQ(picture->copy(label.geometry()), labelShown) << "the label's pixels";
    }
    // Drawn elsewhere (a grab into a picture of its own), the view shows the same pixels.
    const QImage grabbed = view.grab().toImage();
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            ASSERT_EQ(grabbed.pixel(x, y) & 0xFFFFFFu, canvas.pixel(x, y)) << x << "," << y;
}

TEST(CanvasView, AHiddenViewShowsWhatWasDrawnMeanwhileOnceShown)
{
    guiApp();
    QWidget window;
    Canvas canvas(60, 40);
    CanvasView view(&window, canvas);
    window.show();
    view.hide();
    canvas.brush.color = clBlue;
    canvas.rectangle(5, 5, 30, 20);
    view.refresh();
    canvas.pen.color = clRed;
    canvas.moveTo(50, 0);
    canvas.lineTo(50, 39);
    view.refresh();
    view.show();
    EXPECT_EQ(firstDifference(view, canvas), "") << "shown by other hands";
    view.hide();
    canvas.pen.color = clLime;
    canvas.moveTo(0, 39);
    canvas.lineTo(59, 39);
    view.refresh();
    view.setVisible(true);
    view.refresh();
    EXPECT_EQ(firstDifference(view, canvas), "") << "shown and refreshed";
}

}  // namespace
}  // namespace konsivo
