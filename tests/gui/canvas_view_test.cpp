// A canvas view shows exactly the canvas's pixels after every refresh, whatever was drawn: lines
// far apart (rows looked at band by band, joined or not), a needle inverted away, pixels that
// differ only at a row's ends or in the middle of a run of equal ones, lines off the image. A hidden
// view catches up when it is shown.

#include <gtest/gtest.h>

#include <QWidget>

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
