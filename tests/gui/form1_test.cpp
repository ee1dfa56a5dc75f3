// Form1 with real widgets on the offscreen platform: the first start, the views, the C + O chord
// through real key events, closing while parked, and an error in a handler reaching the error box
// while the loop goes on.

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include "app/form_create.h"
#include "app/window_end.h"
#include "display/views.h"
#include "files/file_names.h"
#include "files/log.h"
#include "form/form_state.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "raster/font.h"
#include "raster/stand_in_faces.h"
#include "support/files_fixture.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "ui/canvas_view.h"
#include "ui/correction_rows_view.h"
#include "ui/handler_guard.h"
#include "ui/stop_signals.h"
#include "ui/tform1.h"
#include "ui/track_bar.h"

namespace konsivo {
namespace {

namespace fs = std::filesystem;
using test::guiApp;
using test::readFile;
using test::timerTicks;
using test::waitUntil;
using test::writeFile;

class Form1Test : public test::FilesFixture {
protected:
    void SetUp() override
    {
        guiApp();
        // The 200 ms of the window's end and the status copy's pauses are counted, not waited.
        FilesFixture::SetUp();
    }

    void TearDown() override
    {
        form1_.reset();
        FilesFixture::TearDown();
    }

    // Form1 as the window phase makes it: created, then shown. The polling tick is left out: it
    // needs a plant, and without one it would hide the window with the mixer.
    TForm1& open()
    {
        form1_ = std::make_unique<TForm1>(state_, FormCreate, FormDestroy);
        form1_->Timer1()->stop();
        state_.Visible = true;
        form1_->showModel();
        EXPECT_TRUE(waitUntil([&] { return form1_->isVisible(); }));
        return *form1_;
    }

    void key(QEvent::Type type, Qt::Key k, bool autoRepeat = false)
    {
        const QString text = k == Qt::Key_C ? QStringLiteral("c") : QStringLiteral("o");
        QKeyEvent event(type, k, Qt::NoModifier, text, autoRepeat);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form1_.get();
        QApplication::sendEvent(target, &event);
    }
    void pressChord()
    {
        key(QEvent::KeyPress, Qt::Key_C);
        key(QEvent::KeyPress, Qt::Key_O);
    }
    void releaseChord()
    {
        key(QEvent::KeyRelease, Qt::Key_C);
        key(QEvent::KeyRelease, Qt::Key_O);
    }
    // Runs the loop until Timer2 has ticked n more times (its handler has run for each).
    bool timer2Ticks(TForm1& f, int n) { return timerTicks(*f.Timer2(), n); }

    // A held chord steps at this interval here instead of once a second.
    static constexpr int ChordIntervalMs = 50;

    FormState state_;
    std::unique_ptr<TForm1> form1_;
};

TEST_F(Form1Test, FirstStartWithoutPositionOpensTheDialView)
{
    TForm1& f = open();
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(100, 100));
    EXPECT_EQ(f.frameGeometry().width(), DialViewWidth);
    EXPECT_EQ(f.height(), 203);
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "the operator cannot resize the window";
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Consistency"));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Konsivo"));

    const Qt::WindowFlags flags = f.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);

    EXPECT_FALSE(f.Measure()->isEnabled());
    EXPECT_TRUE(f.Graph()->isEnabled());
    EXPECT_TRUE(f.Image2()->isVisible());
    EXPECT_FALSE(f.Image1()->isVisible());
    EXPECT_TRUE(f.LabelKonz()->isVisible());
}

TEST_F(Form1Test, ControlsStandAtTheirPlaces)
{
    TForm1& f = open();
    struct Case {
        const char* name;
        QWidget* widget;
        QRect place;
    };
    const Case cases[] = {
        {"Image1", f.Image1(), {2, 0, 384, 177}},   {"Image2", f.Image2(), {0, 0, 205, 177}},
        {"Measure", f.Measure(), {0, 180, 57, 17}}, {"Graph", f.Graph(), {142, 180, 57, 17}},
        {"Level", f.Level(), {344, 180, 41, 17}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.widget->geometry(), c.place) << c.name;
    const QRect bars[] = {{392, 56, 17, 121}, {416, 56, 17, 121}, {440, 56, 17, 121},
                          {464, 56, 17, 121}, {488, 56, 17, 121}, {392, 2, 121, 17},
                          {392, 18, 121, 17}};
    for (int tag = 1; tag <= 7; ++tag)
        EXPECT_EQ(f.trackBar(tag)->geometry(), bars[tag - 1]) << "TrackBar" << tag;
    EXPECT_EQ(f.LabelKonz()->pos(), QPoint(88, 136));
    EXPECT_EQ(f.LabelKonz()->height(), 13);
    EXPECT_EQ(state_.LineHeight, 13) << "the form's font keeps a 13-pixel line";
    const FontFaceInfo face = fontFaceInfo(Font{});
    EXPECT_EQ(f.font().pixelSize(), face.pixelSize) << "the form writes in the canvas's face";
    // Buttons lie above the images, the value label above the dial.
    EXPECT_EQ(f.childAt(5, 185), f.Measure());
    EXPECT_EQ(f.childAt(90, 138), f.LabelKonz());
}

TEST_F(Form1Test, TabOrderFollowsTheForm)
{
    TForm1& f = open();
    // Measure 0, TrackBar1 1, Graph 2, Level 3, TrackBar2..4, (static texts), TrackBar5,
    // TrackBar6, TrackBar7; the static texts take no focus.
    const std::vector<QWidget*> expected{f.Measure(),   f.trackBar(1), f.Graph(),     f.Level(),
                                         f.trackBar(2), f.trackBar(3), f.trackBar(4), f.trackBar(5),
                                         f.trackBar(6), f.trackBar(7)};
    std::vector<QWidget*> chain;
    QWidget* w = f.Measure();
    for (int guard = 0; guard < 200 && chain.size() < expected.size(); ++guard) {
        if (std::find(expected.begin(), expected.end(), w) != expected.end())
            chain.push_back(w);
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(chain, expected);
}

TEST_F(Form1Test, TrackBarMoveRunsItsHandler)
{
    TForm1& f = open();
    const int before = f.trackBar(6)->value();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(f.trackBar(6), &press);
    EXPECT_EQ(state_.TrackBar[5].position, before + 1);
    EXPECT_TRUE(state_.MeasureLatch) << "a moved bar restarts the curve";
    EXPECT_EQ(f.trackBar(6)->value(), before + 1);
}

TEST_F(Form1Test, ViewSwitchingChangesTheWidth)
{
    TForm1& f = open();
    f.Graph()->click();
    EXPECT_EQ(f.frameGeometry().width(), GraphViewWidth);
    EXPECT_TRUE(f.Image1()->isVisible());
    EXPECT_FALSE(f.Image2()->isVisible());
    EXPECT_FALSE(f.LabelKonz()->isVisible());
    EXPECT_TRUE(f.Measure()->isEnabled());
    EXPECT_FALSE(f.Graph()->isEnabled());

    f.Measure()->click();
    EXPECT_EQ(f.frameGeometry().width(), DialViewWidth);
    EXPECT_TRUE(f.Image2()->isVisible());
    EXPECT_FALSE(f.Image1()->isVisible());
    EXPECT_FALSE(f.Measure()->isEnabled());
}

// A key pressed and released on the widget, as the window system delivers it.
void keyClick(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The panel's controls: the seven track bars and the eight correction rows.
std::vector<QWidget*> panelControls(const TForm1& f)
{
    std::vector<QWidget*> controls;
    for (int tag = 1; tag <= 7; ++tag)
        controls.push_back(f.trackBar(tag));
    for (int row = 1; row <= 8; ++row)
        controls.insert(controls.end(),
                        {f.correctionRows()->nameLabel(row), f.correctionRows()->valueLabel(row),
                         f.correctionRows()->upDown(row), f.correctionRows()->gauge(row)});
    return controls;
}

// The client area's columns from x on: each pixel the form's background, or the first that is not.
::testing::AssertionResult backgroundFrom(TForm1& f, int x)
{
    const QImage shown = f.grab().toImage();
    const QColor background = f.palette().color(QPalette::Window);
    for (int col = x; col < shown.width(); ++col)
        for (int y = 0; y < shown.height(); ++y)
            if (shown.pixelColor(col, y) != background)
                return ::testing::AssertionFailure()
                    << "(" << col << ", " << y << ") is "
                    << shown.pixelColor(col, y).name().toStdString() << ", the background "
                    << background.name().toStdString();
    return ::testing::AssertionSuccess();
}

TEST_F(Form1Test, ThePanelShowsOnlyInAWindowWiderThanTheGraphView)
{
    TForm1& f = open();
    const auto shown = [&] {
        int count = 0;
        for (QWidget* control : panelControls(f))
            count += control->isVisible();
        return count;
    };
    EXPECT_EQ(shown(), 0) << "dial view";
    f.Graph()->click();
    EXPECT_EQ(shown(), 0) << "graph view";
    ASSERT_EQ(f.frameGeometry().width(), GraphViewWidth);
    // The graph ends at 385, the Level button at 384: beyond them only the form itself. (The
    // offscreen platform's 2-pixel frame would hide the bars' first columns by itself; with no
    // frame at all the window test on a bare X server shows the same.)
    ASSERT_GT(f.width(), 386);
    EXPECT_TRUE(backgroundFrom(f, 386));

    f.Level()->click();
    EXPECT_EQ(shown(), int(panelControls(f).size())) << "panel open";
    f.Measure()->click();
    EXPECT_EQ(shown(), 0) << "the dial view hides the open panel";
    EXPECT_EQ(f.Level()->text(), QStringLiteral("Save"));
    f.Graph()->click();
    EXPECT_EQ(shown(), 0) << "and so does the graph view";
    EXPECT_TRUE(backgroundFrom(f, 386));
}

TEST_F(Form1Test, TheKeyboardReachesOnlyControlsInsideTheClientArea)
{
    TForm1& f = open();
    f.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &f; }));
    // Every control that Tab reaches from the one with the focus, round the chain twice.
    const auto reachedByTab = [&] {
        std::set<QWidget*> reached;
        for (int i = 0; i < 40; ++i) {
            QWidget* focused = QApplication::focusWidget();
            keyClick(focused ? focused : &f, Qt::Key_Tab);
            if (QApplication::focusWidget())
                reached.insert(QApplication::focusWidget());
        }
        return reached;
    };
    struct Case {
        const char* view;
        QPushButton* click;
        std::set<QWidget*> reached;
    };
    std::set<QWidget*> panel{f.Measure(), f.Level()};
    for (int tag = 1; tag <= 7; ++tag)
        panel.insert(f.trackBar(tag));
    const Case cases[] = {
        {"dial view", nullptr, {f.Graph()}},  // Measure is disabled there
        {"graph view", f.Graph(), {f.Measure(), f.Level()}},
        {"panel open", f.Level(), panel},
        {"dial view with the panel open", f.Measure(), {f.Graph()}},
        {"graph view with the panel open", f.Graph(), {f.Measure(), f.Level()}},
    };
    for (const Case& c : cases) {
        if (c.click)
            c.click->click();
        EXPECT_EQ(reachedByTab(), c.reached) << c.view;
    }
}

TEST_F(Form1Test, TheFocusLeavesAControlThatTheWindowNoLongerShows)
{
    TForm1& f = open();
    f.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &f; }));
    f.Graph()->click();
    f.Measure()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), f.Measure());
    // Space on Measure: the dial view, where Measure is disabled and Level lies outside.
    keyClick(f.Measure(), Qt::Key_Space);
    ASSERT_EQ(f.frameGeometry().width(), DialViewWidth);
    EXPECT_EQ(QApplication::focusWidget(), f.Graph());
    // A further Space is the operator's, on the button they can see.
    keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(f.frameGeometry().width(), GraphViewWidth);
    EXPECT_EQ(f.Level()->text(), QStringLiteral("Level")) << "the panel stays closed";
}

TEST_F(Form1Test, ViewsShowTheCanvasPixels)
{
    TForm1& f = open();
    state_.Image1.pen.color = clRed;
    state_.Image1.brush.color = clBlue;
    state_.Image1.rectangle(10, 10, 20, 16);
    f.showModel();
    // Drawn under the dial view, shown with the graph view.
    f.guard()([&] { GraphClick(state_); });
    f.showModel();
    const QImage& shown = f.Image1()->image();
    for (int y = 0; y < state_.Image1.height(); ++y)
        for (int x = 0; x < state_.Image1.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFFu, state_.Image1.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(shown.pixel(10, 10) & 0xFFFFFFu, clRed);
    EXPECT_EQ(shown.pixel(12, 12) & 0xFFFFFFu, clBlue);
}

TEST_F(Form1Test, LabelAndCaptionShowTheSystemsTexts)
{
    TForm1& f = open();
    state_.LabelKonz.text = "57";
    state_.Caption = "Consistency 57\xB0/30s";
    f.showModel();
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Consistency 57\u00B0/30s"));
    EXPECT_EQ(f.LabelKonz()->text(), QStringLiteral("57"));
    EXPECT_EQ(f.LabelKonz()->width(), f.LabelKonz()->fontMetrics().horizontalAdvance("57"))
        << "the label's width follows its text";
    EXPECT_TRUE(f.LabelKonz()->autoFillBackground());
    EXPECT_EQ(f.LabelKonz()->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(Form1Test, TheLabelShowsTheTextWrittenWhileTheGraphShowed)
{
    TForm1& f = open();
    state_.LabelKonz.text = "57";
    f.showModel();
    f.guard()([&] { GraphClick(state_); });
    for (const char* text : {"58", "61", "104"}) {
        state_.LabelKonz.text = text;
        f.showModel();
    }
    f.guard()([&] { MeasureClick(state_); });
    f.showModel();
    EXPECT_TRUE(f.LabelKonz()->isVisible());
    EXPECT_EQ(f.LabelKonz()->text(), QStringLiteral("104"));
    EXPECT_EQ(f.LabelKonz()->width(), f.LabelKonz()->fontMetrics().horizontalAdvance("104"));
}

TEST_F(Form1Test, ChordParksAndBringsBackThroughKeyEvents)
{
    struct Case {
        const char* note;
        int startLeft;
        int parkedAt;
        int backAt;
    };
    const Case cases[] = {
        {"from 1022: parked, then back at 1022", 1022, 1024, 1022},
        {"from 1023: to HomeLeft, which is 0 before any chord", 1023, 0, 1024},
    };
    for (const Case& c : cases) {
        form1_.reset();
        state_ = FormState{};
        state_.Timer2ChordInterval = ChordIntervalMs;
        writeFile(fileNames().IniFileName,
                  "[Position]\r\nLeft=" + std::to_string(c.startLeft) + "\r\nTop=60\r\n");
        TForm1& f = open();
        ASSERT_EQ(f.x(), c.startLeft) << c.note;

        pressChord();
        EXPECT_TRUE(waitUntil([&] { return f.x() == c.parkedAt; })) << c.note << ": got " << f.x();
        EXPECT_EQ(f.Timer2()->interval(), ChordIntervalMs) << c.note;
        // Held: X repeats the keys as auto-repeat release and press pairs; still down.
        for (int i = 0; i < 3; ++i) {
            key(QEvent::KeyRelease, Qt::Key_C, true);
            key(QEvent::KeyPress, Qt::Key_C, true);
        }
        EXPECT_TRUE(waitUntil([&] { return f.x() == c.backAt; }, 3000))
            << c.note << ": got " << f.x();
        EXPECT_EQ(f.y(), 60) << c.note;

        releaseChord();
        EXPECT_TRUE(waitUntil([&] { return f.Timer2()->interval() == Timer2IntervalMs; }, 3000))
            << c.note;
        const int left = f.x();
        ASSERT_TRUE(timer2Ticks(f, 2)) << c.note;
        EXPECT_EQ(f.x(), left) << c.note << ": the chord is over";
    }
}

TEST_F(Form1Test, ChordNeedsBothKeys)
{
    TForm1& f = open();
    key(QEvent::KeyPress, Qt::Key_C);
    ASSERT_TRUE(timer2Ticks(f, 2));
    EXPECT_EQ(f.x(), 100) << "C alone";
    key(QEvent::KeyRelease, Qt::Key_C);
    key(QEvent::KeyPress, Qt::Key_O);
    ASSERT_TRUE(timer2Ticks(f, 2));
    EXPECT_EQ(f.x(), 100) << "O alone";
}

TEST_F(Form1Test, KeysCountAsUpOnceTheApplicationLosesTheKeyboard)
{
    TForm1& f = open();
    pressChord();
    ASSERT_TRUE(state_.KeyCDown && state_.KeyODown);
    // The releases then go to another program: without this the chord would stay held and the
    // window would go on jumping once a second.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(state_.KeyCDown);
    EXPECT_FALSE(state_.KeyODown);
    (void)f;
}

TEST_F(Form1Test, ClosingWhileParkedKeepsTheSavedPlace)
{
    const std::string before = "[Position]\r\nLeft=300\r\nTop=200\r\n";
    writeFile(fileNames().IniFileName, before);
    TForm1& f = open();
    pressChord();
    ASSERT_TRUE(waitUntil([&] { return f.x() == ParkedLeft; }));
    releaseChord();
    f.close();
    f.destroyForm();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.Timer1()->isActive());
    EXPECT_FALSE(f.Timer2()->isActive());
    EXPECT_EQ(readFile(fileNames().IniFileName), before);
    EXPECT_NE(readFile(fileNames().StatusFileName).find("Status=3"), std::string::npos);
}

TEST_F(Form1Test, ClosingSavesAPlaceTheWindowSystemMoved)
{
    TForm1& f = open();
    // As when the operator drags the window: the window system moves it, not a handler.
    f.windowHandle()->setFramePosition(QPoint(1023, 77));
    ASSERT_TRUE(waitUntil([&] { return state_.Left == 1023; }));
    f.close();
    f.destroyForm();
    EXPECT_EQ(iniReadInteger(fileNames().IniFileName, "Position", "Left", 0), 1023);
    EXPECT_EQ(iniReadInteger(fileNames().IniFileName, "Position", "Top", 0), 77);
}

// The message box of a failed handler, seen from inside its own loop.
struct SeenBox {
    QString title;
    QString text;
    int count = 0;
};

void watchForErrorBoxes(QObject* owner, SeenBox& seen)
{
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            seen.title = box->windowTitle();
            seen.text = box->text();
            ++seen.count;
            box->reject();
        }
    });
    poll->start(20);
}

TEST_F(Form1Test, HandlerErrorReachesTheBoxAndTheLoopGoesOn)
{
    // The settings are saved into a folder that does not exist: the Level button's save fails.
    const std::string ini = dir.file("gone/konsivo.ini");
    fileNames().IniFileName = ini;
    TForm1& f = open();
    SeenBox seen;
    watchForErrorBoxes(&f, seen);

    f.Level()->click();  // opens the panel
    ASSERT_EQ(seen.count, 0);
    f.Level()->click();  // saves: the write fails
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.title, QStringLiteral("Konsivo"));
    EXPECT_EQ(seen.text, QString::fromStdString("Unable to write to " + ini));
    // The form shows what the handler did before it failed: the panel closed again.
    EXPECT_EQ(f.Level()->text(), QStringLiteral("Level"));
    EXPECT_EQ(f.frameGeometry().width(), GraphViewWidth);

    // The loop goes on: the chord still works.
    pressChord();
    EXPECT_TRUE(waitUntil([&] { return f.x() == ParkedLeft; }));
    releaseChord();
}

TEST_F(Form1Test, AFurtherErrorUnderAnOpenBoxIsLoggedNotStacked)
{
    TForm1& f = open();
    SeenBox seen;
    // The second error comes from a tick that runs inside the first box's own loop.
    QTimer::singleShot(0, &f, [&f] { showHandlerError(&f, "second error"); });
    auto* poll = new QTimer(&f);
    int polls = 0;
    QObject::connect(poll, &QTimer::timeout, &f, [&] {
        if (++polls < 5)
            return;  // leave the first box open long enough for the second error
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++seen.count;
                seen.text = box->text();
                box->reject();
            }
        }
    });
    poll->start(20);
    showHandlerError(&f, "first error");
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, QStringLiteral("first error"));
    EXPECT_NE(readFile(fileNames().LogFileName).find(" - # second error\r\n"), std::string::npos);
}

TEST_F(Form1Test, FailedPlaceWriteAtTheEndIsShownAndEndsTheSteps)
{
    TForm1& f = open();
    fileNames().IniFileName = dir.file("gone/konsivo.ini");
    SeenBox seen;
    watchForErrorBoxes(&f, seen);
    f.close();
    f.destroyForm();
    EXPECT_EQ(seen.count, 1);
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Unable to write to ")))
        << seen.text.toStdString();
    EXPECT_FALSE(fs::exists(fileNames().StatusFileName)) << "status 3 is skipped";
}

// A stop by signal (the unit's stop at logoff or shutdown) has nobody to click a box away: the
// error goes to the log, and the end goes on without waiting.
TEST_F(Form1Test, AFailedPlaceWriteAtAStopBySignalIsLoggedWithoutABox)
{
    TForm1& f = open();
    const std::string ini = dir.file("gone/konsivo.ini");
    fileNames().IniFileName = ini;
    SeenBox seen;
    watchForErrorBoxes(&f, seen);
    closeOnStopSignals(&f, [&f] { f.closeUnattended(); });
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return f.closingUnattended(); }));
    f.destroyForm();
    EXPECT_EQ(seen.count, 0) << seen.text.toStdString();
    EXPECT_NE(readFile(fileNames().LogFileName).find(" - # Unable to write to " + ini + "\r\n"),
              std::string::npos)
        << readFile(fileNames().LogFileName);
    EXPECT_FALSE(f.Timer1()->isActive());
    // The operator's own close still shows it.
    TForm1& again = open();
    SeenBox shown;
    watchForErrorBoxes(&again, shown);
    again.close();
    again.destroyForm();
    EXPECT_EQ(shown.count, 1);
}

}  // namespace
}  // namespace konsivo
