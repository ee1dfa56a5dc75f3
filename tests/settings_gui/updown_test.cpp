/*
 * Tests the pair of arrows on its own, without the rows that use it. A step hands the position
 * before it to the changing handler and its direction to the stepped handler, and a button's
 * release goes to the mouse-up handler. The fixture records each handler in its own list, so the
 * tests compare whole histories, and loops clear the lists they check because all cases share one
 * control. Holding, the ways a hold ends and the actions that must stay silent are covered in
 * turn.
 */
#include "ui/updown.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QTest>

#include "support/qt_app.h"

namespace konsivo::test {
namespace {

class UpDownTest : protected UsesGuiApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        upDown_.setGeometry(0, 0, 26, 13);
        upDown_.setRange(0, 100);
        upDown_.setChangingHandler([this](int before) { changing_.push_back(before); });
        upDown_.setSteppedHandler([this](int delta) { deltas_.push_back(delta); });
        upDown_.setMouseUpHandler([this](Qt::MouseButton b) { mouseUps_.push_back(b); });
        upDown_.show();
    }

    // The halves of the 26 pixel width meet at 13, so 6 and 19 lie near the middle of each.
    QPoint left() const { return {6, 6}; }
    QPoint right() const { return {19, 6}; }

    UpDown upDown_;
    std::vector<int> changing_;
    std::vector<int> deltas_;
    std::vector<Qt::MouseButton> mouseUps_;
};

TEST_F(UpDownTest, ClicksStepByOneWithinTheRange)
{
    struct Case {
        const char* name;
        int from;
        bool rightArrow;
        int to;
    };
    // setPosition takes values outside the range as they are, and the next step brings them in: -7
    // + 1 is -6, cut to 0, and 150 - 1 is 149, cut to 100.
    const Case cases[] = {
        {"raise", 35, true, 36},          {"lower", 35, false, 34},
        {"top stays", 100, true, 100},    {"bottom stays", 0, false, 0},
        {"below the range", -7, true, 0}, {"above the range", 150, false, 100},
    };
    for (const Case& c : cases) {
        changing_.clear();
        deltas_.clear();
        mouseUps_.clear();
        upDown_.setPosition(c.from);
        const QPoint at = c.rightArrow ? right() : left();
        QTest::mousePress(&upDown_, Qt::LeftButton, {}, at);
        EXPECT_EQ(changing_, std::vector<int>{c.from}) << c.name;
        EXPECT_EQ(upDown_.position(), c.to) << c.name;
        EXPECT_TRUE(mouseUps_.empty()) << c.name;
        QTest::mouseRelease(&upDown_, Qt::LeftButton, {}, at);
        // The delta is the arrow's direction, not the distance moved: it is 1 at 100, where
        // nothing moves, and also 1 from -7, where the position rises by 7.
        EXPECT_EQ(deltas_, std::vector<int>{c.rightArrow ? 1 : -1}) << c.name;
        EXPECT_EQ(mouseUps_, std::vector<Qt::MouseButton>{Qt::LeftButton}) << c.name;
        EXPECT_EQ(upDown_.position(), c.to) << c.name;
    }
}

TEST_F(UpDownTest, HeldArrowRepeatsAfterTheDelayShowingEachPositionBeforeItsStep)
{
    upDown_.setPosition(35);
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(&upDown_, Qt::LeftButton, {}, right());
    qint64 secondStepAt = -1;
    ASSERT_TRUE(waitUntil([&] {
        // The first changing call belongs to the press, so the second marks the first repeat. The
        // clock started before the press, so the time can come out too long but not too short,
        // which suits a check against a lower bound.
        if (secondStepAt < 0 && changing_.size() >= 2)
            secondStepAt = clock.elapsed();
        return upDown_.position() >= 40;
    }));
    QTest::mouseRelease(&upDown_, Qt::LeftButton, {}, right());
    EXPECT_EQ(changing_, (std::vector<int>{35, 36, 37, 38, 39}));
    EXPECT_EQ(upDown_.position(), 40);
    EXPECT_EQ(mouseUps_.size(), 1u);
    EXPECT_GE(secondStepAt, 250) << "the first repeat waits for the auto-repeat delay";

    // Released, it stays put.
    const std::size_t steps = changing_.size();
    // Twice the first delay is long enough for a repeat still running to step again.
    QTest::qWait(2 * upDown_.autoRepeatDelay());
    EXPECT_EQ(changing_.size(), steps);
}

TEST_F(UpDownTest, RepeatingStopsWhenTheReleaseGoesElsewhere)
{
    struct Case {
        const char* name;
        std::function<void()> interrupt;
    };
    QWidget elsewhere;
    elsewhere.setGeometry(100, 100, 50, 50);
    elsewhere.show();
    // The stop is the point here, not the pace: a quick repeat, so the wait for a step that must
    // not come is short.
    upDown_.setAutoRepeatDelay(60);
    upDown_.setAutoRepeatInterval(20);
    const Case cases[] = {
        {"the widget hidden", [this] { upDown_.hide(); }},
        {"released on another widget",
         [&] { QTest::mouseRelease(&elsewhere, Qt::LeftButton, {}, QPoint(5, 5)); }},
    };
    for (const Case& c : cases) {
        // The first case leaves the control hidden, so it has to be shown again before the next
        // press.
        upDown_.show();
        changing_.clear();
        upDown_.setPosition(10);
        QTest::mousePress(&upDown_, Qt::LeftButton, {}, right());
        ASSERT_TRUE(waitUntil([&] { return changing_.size() >= 2; })) << c.name;
        c.interrupt();
        const std::size_t steps = changing_.size();
        QTest::qWait(upDown_.autoRepeatDelay() + 3 * upDown_.autoRepeatInterval());
        EXPECT_LE(changing_.size(), steps + 1) << c.name << ": at most the tick already due";
        // The next case presses the same control, so an arrow still marked as pressed would carry
        // over into it.
        EXPECT_EQ(upDown_.pressedArrow(), UpDown::Arrow::None) << c.name;
    }
}

TEST_F(UpDownTest, OtherButtonsStepNothingButReportTheirRelease)
{
    upDown_.setPosition(35);
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        // The point lies on the raising arrow, where the left button would step from 35 to 36.
        QTest::mousePress(&upDown_, b, {}, right());
        QTest::mouseRelease(&upDown_, b, {}, right());
    }
    EXPECT_TRUE(changing_.empty());
    EXPECT_EQ(upDown_.position(), 35);
    EXPECT_EQ(mouseUps_, (std::vector<Qt::MouseButton>{Qt::RightButton, Qt::MiddleButton}));
}

TEST_F(UpDownTest, TheProgramsOwnSettingRunsNoHandler)
{
    upDown_.setPosition(77);
    EXPECT_EQ(upDown_.position(), 77);
    EXPECT_TRUE(changing_.empty());
    EXPECT_TRUE(deltas_.empty());
    EXPECT_TRUE(mouseUps_.empty());
}

}  // namespace
}  // namespace konsivo::test
