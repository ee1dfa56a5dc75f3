#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "files/file_names.h"
#include "form/form_state.h"
#include "platform/ini.h"
#include "settings/correction.h"
#include "support/fsync_count.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "ui/correction_rows_view.h"
#include "ui/gauge.h"
#include "ui/track_bar.h"
#include "ui/updown.h"

namespace konsivo::test {
namespace {

// --- Gauge -------------------------------------------------------------------------------------

// One row of the gauge's pixels as "#" (black) and "." (white), left to right.
std::string pixelRow(const QImage& image, int y)
{
    std::string row;
    // Any colour other than pure black becomes ".", so the row tells the bar's length and not the
    // background's shade.
    for (int x = 0; x < image.width(); ++x)
        row += QColor(image.pixel(x, y)) == QColor(Qt::black) ? '#' : '.';
    return row;
}

TEST(GaugeTest, BlackBarFromTheLeftInsideABlackBorder)
{
    // A QWidget cannot be made before the application object exists, and this plain TEST has no
    // fixture base to see to that.
    guiApp();
    Gauge gauge;
    gauge.setGeometry(0, 0, 12, 5);  // 10 columns inside the border
    struct Case {
        int progress;
        const char* middleRow;
    };
    // Each string is the two border columns with 10 inner ones between them: 50 fills 5 of the 10,
    // which with the left border makes 6 marks in a row.
    const Case cases[] = {
        {0, "#..........#"},   {50, "######.....#"},
        {100, "############"}, {150, "############"},  // beyond the maximum: full
        {-5, "#..........#"},  // below zero: empty
        {34, "####.......#"},  // 3.4 columns round to 3
        {36, "#####......#"},  // 3.6 to 4
    };
    for (const Case& c : cases) {
        gauge.setProgress(c.progress);
        const QImage image = gauge.grab().toImage();
        // Of the 5 pixel rows, 0 and 4 are the border and stay black at any progress; row 2 runs
        // through the middle of the bar.
        EXPECT_EQ(pixelRow(image, 0), "############") << c.progress;
        EXPECT_EQ(pixelRow(image, 2), c.middleRow) << c.progress;
        EXPECT_EQ(pixelRow(image, 4), "############") << c.progress;
        // The limits apply to the drawing alone: 150 paints a full bar yet reads back as 150.
        EXPECT_EQ(gauge.progress(), c.progress) << "the gauge keeps what it was given";
    }
}

// --- Track bars --------------------------------------------------------------------------------

class TrackBarTest : protected UsesGuiApp, public ::testing::Test {
protected:
    // Takes the tag's state from form_, so the bar has the form's own range, steps and
    // orientation, and sets the start position in a copy that leaves form_ as it was. The click
    // points in the tests rest on the sizes given here: 121 pixels along the bar and 17 across it.
    std::unique_ptr<TrackBar> make(int tag, int position)
    {
        TrackBarState state = form_.trackBar(tag);
        state.position = position;
        auto bar =
            std::make_unique<TrackBar>(nullptr, state, [this](int p) { notified_.push_back(p); });
        if (state.vertical)
            bar->setGeometry(0, 0, 17, 121);
        else
            bar->setGeometry(0, 0, 121, 17);
        bar->show();
        return bar;
    }

    FormState form_;
    // The positions handed to the handler, in order. Bars made by one test share the list, so it
    // is cleared before the next bar is tried.
    std::vector<int> notified_;
};

TEST_F(TrackBarTest, EachKeyStepsAndItsReleaseNotifiesAgain)
{
    struct Case {
        const char* name;
        int tag;
        int from;
        Qt::Key key;
        int to;
    };
    // The rows fix each bar's steps: an arrow key moves bars 1, 6 and 7 by 1 and bars 2, 3 and 5
    // by 2, a page key by 10. A step past an end is cut: bar 2 goes from 99 to 100, bar 7 from 85
    // to 90. Up at 0 cannot move the bar, yet it notifies on press and release like the others.
    const Case cases[] = {
        {"TrackBar1 down", 1, 50, Qt::Key_Down, 51},
        {"TrackBar1 up", 1, 50, Qt::Key_Up, 49},
        {"TrackBar1 right", 1, 50, Qt::Key_Right, 51},
        {"TrackBar2 down", 2, 50, Qt::Key_Down, 52},
        {"TrackBar3 left", 3, 50, Qt::Key_Left, 48},
        {"TrackBar5 up", 5, 50, Qt::Key_Up, 48},
        {"TrackBar6 right", 6, 50, Qt::Key_Right, 51},
        {"TrackBar7 left", 7, 50, Qt::Key_Left, 49},
        {"TrackBar1 page down", 1, 50, Qt::Key_PageDown, 60},
        {"TrackBar2 page up", 2, 50, Qt::Key_PageUp, 40},
        {"TrackBar6 page up", 6, 50, Qt::Key_PageUp, 40},
        {"TrackBar7 page down", 7, 85, Qt::Key_PageDown, 90},
        {"TrackBar4 home", 4, 50, Qt::Key_Home, 0},
        {"TrackBar4 end", 4, 50, Qt::Key_End, 100},
        {"TrackBar6 end", 6, 50, Qt::Key_End, 90},
        {"TrackBar1 up at the top", 1, 0, Qt::Key_Up, 0},
        {"TrackBar2 down near the bottom", 2, 99, Qt::Key_Down, 100},
    };
    for (const Case& c : cases) {
        notified_.clear();
        auto bar = make(c.tag, c.from);
        QTest::keyPress(bar.get(), c.key);
        EXPECT_EQ(notified_, std::vector<int>{c.to}) << c.name;
        EXPECT_EQ(bar->value(), c.to) << c.name;
        QTest::keyRelease(bar.get(), c.key);
        EXPECT_EQ(notified_, (std::vector<int>{c.to, c.to})) << c.name << ": the release";
    }
}

TEST_F(TrackBarTest, AHeldKeyNotifiesEveryRepeatAndOnceAtItsLastRelease)
{
    auto bar = make(2, 50);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The last argument marks an auto-repeat: a held key can arrive as flagged pairs of release
    // and press. Such a release must add nothing, so 50 gives 52, then 54, and the unflagged
    // release repeats 54. If the flagged one counted too, the list would be 52, 52, 54, 54.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(bar.get(), &press);
    QApplication::sendEvent(bar.get(), &repeatRelease);
    QApplication::sendEvent(bar.get(), &repeatPress);
    QApplication::sendEvent(bar.get(), &release);
    EXPECT_EQ(notified_, (std::vector<int>{52, 54, 54}));
}

TEST_F(TrackBarTest, OtherKeysAndTheProgramsOwnSettingNotifyNothing)
{
    auto bar = make(1, 50);
    QTest::keyClick(bar.get(), Qt::Key_A);
    QTest::keyClick(bar.get(), Qt::Key_Tab);
    // The handler stands for the user's actions; a position set by the program must not come back
    // through it as if the user had moved the bar.
    bar->setPosition(20);
    EXPECT_EQ(bar->value(), 20);
    EXPECT_TRUE(notified_.empty());
}

TEST_F(TrackBarTest, VerticalBarsHaveZeroAtTheTop)
{
    // A click below the slider of a bar at the top pages down towards the click, and the release
    // of the button notifies once more. (The groove runs along the side away from the ticks.)
    auto bar = make(1, 0);
    // Qt's own vertical sliders have their minimum at the bottom, where a bar at 0 would have its
    // slider near this point. Here the slider is at the top, so the press pages from 0 to 10.
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(4, 115));
    EXPECT_EQ(notified_, std::vector<int>{10});
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(4, 115));
    EXPECT_EQ(notified_, (std::vector<int>{10, 10}));

    // And a horizontal bar has 0 at its left.
    notified_.clear();
    auto time = make(6, 0);
    QTest::mousePress(time.get(), Qt::LeftButton, {}, QPoint(115, 4));
    QTest::mouseRelease(time.get(), Qt::LeftButton, {}, QPoint(115, 4));
    EXPECT_EQ(notified_, (std::vector<int>{10, 10}));

    EXPECT_EQ(bar->tickPosition(), QSlider::TicksRight);
    EXPECT_EQ(bar->tickInterval(), 10);
}

TEST_F(TrackBarTest, AHeldClickBesideTheSliderRepeatsUntilReleasedOrHidden)
{
    auto bar = make(2, 0);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(4, 115));
    // Three notifications are the press and at least two timed repeats. The pace is left open, so
    // the size is a lower bound and just the first two positions are compared.
    ASSERT_TRUE(waitUntil([&] { return notified_.size() >= 3; })) << "the page steps repeat";
    EXPECT_EQ(notified_[0], 10);
    EXPECT_EQ(notified_[1], 20);
    bar->hide();
    // Counted after hide(), so that a step made before it is not held against the bar.
    const std::size_t steps = notified_.size();
    QTest::qWait(300);
    EXPECT_EQ(notified_.size(), steps) << "no page steps while hidden";

    notified_.clear();
    auto other = make(3, 0);
    QWidget elsewhere;
    elsewhere.show();
    QTest::mousePress(other.get(), Qt::LeftButton, {}, QPoint(4, 115));
    ASSERT_TRUE(waitUntil([&] { return !notified_.empty(); }));
    // This release is sent to another widget, so it is not delivered to the bar as its own mouse
    // event; the repeat has to end all the same.
    QTest::mouseRelease(&elsewhere, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::qWait(800);
    // Two leaves room for the press and one more notification around the release; a repeat still
    // running would go beyond that during the wait.
    EXPECT_LE(notified_.size(), 2u) << "a release elsewhere ends the repeat";
}

// Along the bar: the slider covers the coordinate (x of a horizontal bar, y of a vertical one).
bool sliderCovers(const TrackBar& bar, int along)
{
    // Both ends count as covered, because QRect's right() and bottom() are the last pixel inside
    // the rectangle, not one past it.
    const QRect slider = bar.sliderRect();
    return bar.orientation() == Qt::Horizontal ? slider.left() <= along && along <= slider.right()
                                               : slider.top() <= along && along <= slider.bottom();
}

void movePointer(QWidget* widget, QPoint to)
{
    // A move is caused by no button, hence NoButton, while LeftButton says which one is held;
    // without it the event would describe a pointer moving free. The global point is mapped from
    // the local one so that both name the same place.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

TEST_F(TrackBarTest, AHeldPressPagesToThePointerThenWaitsWithoutNotifying)
{
    auto bar = make(2, 0);
    // y = 60 is the middle of the 121 pixel length, far enough from a slider at 0 for several
    // steps of 10 before it gets there.
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(4, 60));
    ASSERT_TRUE(waitUntil([&] { return sliderCovers(*bar, 60); }))
        << "the slider reaches the pointer";
    ASSERT_FALSE(notified_.empty());
    // The list must read 10, 20, 30 and so on. An entry that came twice would be a tick that
    // notified without moving the slider.
    for (std::size_t i = 0; i < notified_.size(); ++i)
        EXPECT_EQ(notified_[i], 10 * int(i + 1)) << "each notification is a step that moved";
    const std::vector<int> reached = notified_;
    // Held on, the slider stays under the pointer: a notification now would beep, clear the
    // graph and set the latch every 50 ms.
    EXPECT_FALSE(waitUntil([&] { return notified_ != reached; }, 400)) << notified_.size();

    // The pointer moves on below: paging goes on toward it. Moved back above, it does not turn.
    movePointer(bar.get(), QPoint(4, 115));
    // The second condition ends the wait if the bar reaches its maximum before the slider covers y
    // = 115.
    ASSERT_TRUE(waitUntil([&] { return sliderCovers(*bar, 115) || bar->value() == 100; }));
    const int below = bar->value();
    EXPECT_GT(below, reached.back());
    movePointer(bar.get(), QPoint(4, 2));
    const std::size_t steps = notified_.size();
    EXPECT_FALSE(waitUntil([&] { return notified_.size() != steps; }, 300)) << "paged back";

    // The pointer is now at y = 2, far above the slider, and the release must still report the
    // value reached below.
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(4, 2));
    ASSERT_EQ(notified_.size(), steps + 1) << "the release notifies once";
    EXPECT_EQ(notified_.back(), below);
}

TEST_F(TrackBarTest, APressAnywhereBesideTheSliderPagesTowardThePointer)
{
    // The groove is 5 pixels of the bar's 17; a press beside it, on the ticks' side or at the
    // bar's far edge, still pages.
    struct Case {
        const char* name;
        int tag;
        int from;
        QPoint at;
        int to;
    };
    // The coordinate along the bar picks the direction and the one across it merely varies the
    // distance from the groove: y = 115 pages from 0 to 10, while y = 3 or x = 2 pages from 50
    // back to 40.
    const Case cases[] = {
        {"vertical, on the groove below", 1, 0, {4, 115}, 10},
        {"vertical, on the ticks' side below", 1, 0, {13, 115}, 10},
        {"vertical, at the far edge below", 1, 0, {16, 115}, 10},
        {"vertical, at the near edge above", 2, 50, {0, 3}, 40},
        {"horizontal, on the ticks' side right", 6, 0, {115, 13}, 10},
        {"horizontal, at the far edge left", 7, 50, {2, 16}, 40},
    };
    for (const Case& c : cases) {
        notified_.clear();
        auto bar = make(c.tag, c.from);
        // A case shows paging only if its press misses the slider, so the bar is asked for the
        // slider's place first.
        ASSERT_FALSE(bar->sliderRect().contains(c.at)) << c.name;
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, c.at);
        QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(notified_, (std::vector<int>{c.to, c.to})) << c.name;
    }

    // Beside the slider across the bar, level with it: there is no side to page toward, and the
    // release alone notifies.
    notified_.clear();
    auto bar = make(3, 50);
    // Level with the slider's centre but at x = 15 of 17: inside the slider's span along the bar,
    // outside it across.
    const QPoint across(15, bar->sliderRect().center().y());
    ASSERT_FALSE(bar->sliderRect().contains(across));
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, across);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, across);
    EXPECT_EQ(notified_, std::vector<int>{50});
}

TEST_F(TrackBarTest, ADragNotifiesEachMoveAndItsEnd)
{
    auto bar = make(6, 0);
    // The slider's handle sits at the left end; drag it to the right.
    const QPoint start = bar->rect().center() - QPoint(bar->width() / 2 - 4, 0);
    // start works out as (4, 8): the centre of a 121 by 17 bar is (60, 8), and 121 / 2 - 4 is 56.
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, start);
    // Whether the press itself notifies is left open. The later checks count from here: three
    // moves and the release need at least pressed + 4 entries.
    const int pressed = static_cast<int>(notified_.size());
    for (int dx : {20, 40, 60}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         bar->mapToGlobal(QPointF(start + QPoint(dx, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar.get(), &move);
    }
    const int moved = bar->value();
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, start + QPoint(60, 0));
    ASSERT_GT(moved, 0) << "the drag moved the slider";
    ASSERT_GE(notified_.size(), static_cast<std::size_t>(pressed + 4));
    EXPECT_EQ(notified_.back(), moved) << "the end of the drag";
    EXPECT_EQ(notified_[notified_.size() - 2], moved) << "the last move";
    // The pointer goes only to the right, so the positions may stay or grow. Starting at pressed +
    // 1 compares the second entry after the press with the first, and leaves out whatever the
    // press gave.
    for (std::size_t i = pressed + 1; i < notified_.size(); ++i)
        EXPECT_GE(notified_[i], notified_[i - 1]);
}

// --- Correction rows ---------------------------------------------------------------------------

class CorrectionRowsTest : protected UsesGuiApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        settingsPath_ = dir_.file("settings.ini");
        fileNames().SettingsFileName = settingsPath_;
        form_.setGeometry(0, 0, 741, 203);
    }
    // The view's guard writes to errors_, which is declared after view_ and would be destroyed
    // before it. Resetting here ends the view while everything it was given is still alive.
    void TearDown() override { view_.reset(); }

    void create(const std::string& settings)
    {
        if (!settings.empty())
            writeFile(settingsPath_, settings);
        buildCorrectionRows(state_);
        loadCorrectionRows(state_);
        view_ = std::make_unique<CorrectionRowsView>(&form_, state_, [this](const auto& handler) {
            try {
                handler();
            } catch (const std::exception& e) {
                errors_.push_back(e.what());
            }
        });
        form_.show();
    }
    std::string stored(int row)
    {
        return iniReadString(settingsPath_, "Consist", "R" + std::to_string(row), "<missing>");
    }
    std::string shown(int row) { return view_->valueLabel(row)->text().toStdString(); }
    QPoint rightArrow(int row) { return {view_->upDown(row)->width() - 4, 6}; }
    QPoint leftArrow(int) { return {4, 6}; }

    TempDir dir_;
    std::string settingsPath_;
    QWidget form_;
    FormState state_;
    std::unique_ptr<CorrectionRowsView> view_;
    std::vector<std::string> errors_;
};

TEST_F(CorrectionRowsTest, WidgetsStandAtTheRowsPlaces)
{
    // The name is stored in a single-byte encoding and the factor with a comma. The label must
    // turn \xe9 into U+00E9, and the factor must appear with a point.
    create("[Consist]\r\nV3=Wat\xe9r\r\nR3=0,35\r\n");
    EXPECT_EQ(view_->nameLabel(3)->geometry(), QRect(525, 66, 30, 13));
    EXPECT_EQ(view_->valueLabel(3)->geometry(), QRect(560, 66, 30, 13));
    EXPECT_EQ(view_->upDown(3)->geometry(), QRect(595, 65, 26, 13));
    EXPECT_EQ(view_->gauge(3)->geometry(), QRect(626, 71, 100, 5));
    // right() is the last pixel inside, so + 1 gives the first one past the gauge; the panel then
    // ends 5 pixels further on.
    EXPECT_EQ(view_->gauge(8)->geometry().right() + 1 + 5, state_.PanelWidth);
    EXPECT_EQ(view_->nameLabel(3)->text(), QString::fromUtf8("Wat\u00e9r"));
    EXPECT_EQ(shown(3), "0.35");
    EXPECT_EQ(view_->upDown(3)->position(), 35);
    EXPECT_EQ(view_->gauge(3)->progress(), 35);
    // Row 1 has no entry in the file: its factor counts as 0 and its name is empty.
    EXPECT_EQ(shown(1), "0");
    EXPECT_EQ(view_->nameLabel(1)->text(), "");
}

TEST_F(CorrectionRowsTest, AClickShowsTheOldValueWhileDownAndWritesAllEightOnRelease)
{
    create("[Consist]\r\nR3=0.35\r\nR2=0.125\r\n");
    UpDown* arrows = view_->upDown(3);
    // The press already steps the arrows, but label, gauge and file stay at 35 hundredths until
    // the release.
    QTest::mousePress(arrows, Qt::LeftButton, {}, rightArrow(3));
    EXPECT_EQ(shown(3), "0.35");
    EXPECT_EQ(view_->gauge(3)->progress(), 35);
    EXPECT_EQ(stored(3), "0.35");
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, rightArrow(3));
    EXPECT_EQ(shown(3), "0.36");
    EXPECT_EQ(view_->gauge(3)->progress(), 36);
    EXPECT_EQ(arrows->position(), 36);
    // The click on row 3 rewrites every row. R2 was not touched, yet it goes from 0.125 to the two
    // decimals 0.12, and rows the file did not have get 0.
    const char* expected[] = {"0", "0.12", "0.36", "0", "0", "0", "0", "0"};
    for (int j = 1; j <= 8; ++j)
        EXPECT_EQ(stored(j), expected[j - 1]) << "R" << j;
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CorrectionRowsTest, AHeldArrowShowsEachValueBeforeItsStep)
{
    create("[Consist]\r\nR3=0.35\r\n");
    UpDown* arrows = view_->upDown(3);
    std::vector<std::string> seen;
    QTest::mousePress(arrows, Qt::LeftButton, {}, rightArrow(3));
    // The condition doubles as a sampler: whenever it runs it notes a changed label, then looks at
    // the position. It must therefore run at least once between two steps, or a value would be
    // missing from seen. Rows counts from 0, so Rows[2] is row 3.
    ASSERT_TRUE(waitUntil([&] {
        if (seen.empty() || seen.back() != shown(3))
            seen.push_back(shown(3));
        return state_.Rows[2].upDownPosition >= 40;
    }));
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, rightArrow(3));
    // The label lags one step behind: when the position reaches 40 it still shows 0.39, and the
    // release brings it to 0.4.
    EXPECT_EQ(seen, (std::vector<std::string>{"0.35", "0.36", "0.37", "0.38", "0.39"}));
    EXPECT_EQ(shown(3), "0.4");
    EXPECT_EQ(view_->gauge(3)->progress(), 40);
    EXPECT_EQ(stored(3), "0.4");
}

TEST_F(CorrectionRowsTest, ARightButtonReleaseRewritesTheShownTexts)
{
    create("[Consist]\r\nR1=0,35\r\nR5=junk\r\n");
    // The right button steps nothing, so the position stays at 35, but its release writes all the
    // same: the comma in R1 becomes a point, R5 keeps the text that is no number, and the absent
    // R8 gets 0.
    QTest::mousePress(view_->upDown(1), Qt::RightButton, {}, rightArrow(1));
    QTest::mouseRelease(view_->upDown(1), Qt::RightButton, {}, rightArrow(1));
    EXPECT_EQ(view_->upDown(1)->position(), 35);
    EXPECT_EQ(stored(1), "0.35");
    EXPECT_EQ(stored(5), "junk");
    EXPECT_EQ(stored(8), "0");
}

// The release is the one moment the file is written, in one rewrite, however many steps a held
// arrow made; and a factor text the panel cannot show as a number goes back with its quotes.
TEST_F(CorrectionRowsTest, AReleaseIsOneFsyncAndKeepsAQuotedTextAsItStood)
{
    // The quotes carry the blanks through the reading: the label shows them, and the position
    // stands at 0 instead of 50.
    create("[Consist]\r\nR1=0.35\r\nR8=\" 0.5 \"\r\n");
    EXPECT_EQ(shown(8), " 0.5 ");
    EXPECT_EQ(view_->upDown(8)->position(), 0);

    FsyncCount click(dir_.path());
    QTest::mouseClick(view_->upDown(1), Qt::LeftButton, {}, rightArrow(1));
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(stored(1), "0.36");

    // A second counter starts from 0, so the write of the click above does not enter the held
    // arrow's count.
    FsyncCount hold(dir_.path());
    UpDown* arrows = view_->upDown(2);
    QTest::mousePress(arrows, Qt::LeftButton, {}, rightArrow(2));
    ASSERT_TRUE(waitUntil([&] { return state_.Rows[1].upDownPosition >= 3; }));
    EXPECT_EQ(hold.count(), 0) << "no write while the arrow is held";
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, rightArrow(2));
    EXPECT_EQ(hold.count(), 1);

    std::string r8;
    // Read through iniReadStored because it gives the text with its quotes, and those are what
    // must survive the rewrite.
    ASSERT_TRUE(iniReadStored(settingsPath_, "Consist", "R8", r8));
    EXPECT_EQ(r8, "\" 0.5 \"");
    EXPECT_EQ(shown(8), " 0.5 ");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CorrectionRowsTest, TheEndsHold)
{
    create("[Consist]\r\nR1=1\r\nR2=0\r\n");
    // Raising from 100 and lowering from 0 are the two clicks that would leave the range, which
    // stands for factors from 0 to 1.
    QTest::mouseClick(view_->upDown(1), Qt::LeftButton, {}, rightArrow(1));
    QTest::mouseClick(view_->upDown(2), Qt::LeftButton, {}, leftArrow(2));
    EXPECT_EQ(shown(1), "1");
    EXPECT_EQ(view_->upDown(1)->position(), 100);
    EXPECT_EQ(shown(2), "0");
    EXPECT_EQ(view_->upDown(2)->position(), 0);
    EXPECT_EQ(stored(1), "1");
}

TEST_F(CorrectionRowsTest, AFailedWriteReachesTheGuardAndTheGaugeKeepsItsValue)
{
    // The folder in this path is not there, so the write fails whatever rights the test runs with;
    // a permission bit would not stop root.
    fileNames().SettingsFileName = dir_.file("missing/settings.ini");
    create("");
    QTest::mouseClick(view_->upDown(4), Qt::LeftButton, {}, rightArrow(4));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "Unable to write to " + dir_.file("missing/settings.ini"));
    // The error falls between the label's update and the gauge's: the label already shows 0.01,
    // the gauge has not left 0, and the step to position 1 is not taken back.
    EXPECT_EQ(shown(4), "0.01");
    EXPECT_EQ(view_->gauge(4)->progress(), 0);
    EXPECT_EQ(view_->upDown(4)->position(), 1);
}

}  // namespace
}  // namespace konsivo::test
