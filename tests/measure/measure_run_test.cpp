// Measurement runs played as tables of ticks and degrees against a real plant segment: run starts,
// the latch, the three marks, their texts in the plant and the caption, their labels on the graph.

#include "measure/measure_run.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "measure/polling_tick.h"
#include "plant_fixture.h"
#include "settings/levels.h"

namespace konsivo {
namespace {

using test::PlantFixture;

constexpr int TicksPerSecond = 1000 / 50;

// A stretch of ticks with the plant's degree held.
struct Step {
    int ticks;
    std::uint8_t degree;
};

std::string mark(const char* value, const char* seconds)
{
    return std::string(value) + '\xB0' + "/" + seconds + "s";
}

int countColour(const Canvas& c, Rect r, Color colour)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += c.pixel(x, y) == colour;
    return n;
}

// Columns above the graph's labels that hold a pixel of the colour: one per vertical line.
std::vector<int> columnsWith(const Canvas& c, Color colour)
{
    std::vector<int> xs;
    for (int x = 0; x < c.width(); ++x)
        if (countColour(c, {x, 0, x + 1, 60}, colour) > 0)
            xs.push_back(x);
    return xs;
}

class MeasureRun : public PlantFixture {
protected:
    void play(const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            setDegree(s.degree);
            tick(s.ticks);
        }
    }

    // The plant's three texts as something other than empty, to see a run start clear them.
    void fillPlantTexts()
    {
        setText(Var::W_Consistency_T1, "old1");
        setText(Var::W_Consistency_T2, "old2");
        setText(Var::W_Consistency_T3, "old3");
    }

    std::vector<std::string> plantTexts()
    {
        return {text(Var::W_Consistency_T1), text(Var::W_Consistency_T2),
                text(Var::W_Consistency_T3)};
    }

    // A steady plant value that the dial already shows, so that marks carry it.
    void steady(std::int32_t value)
    {
        form.DisplayValue = value;
        setConsistency(value);
    }

    // The colour inside the box of text at (x, y), none in the 4 pixels left of it.
    testing::AssertionResult labelAt(int x, int y, const std::string& text, Color colour)
    {
        const Size ext = form.Image1.textExtent(text);
        const int inside = countColour(form.Image1, {x, y, x + ext.width, y + ext.height}, colour);
        const int left = countColour(form.Image1, {x - 4, y, x, y + ext.height}, colour);
        if (inside > 0 && left == 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y
                                           << "): " << inside << " inside, " << left << " left";
    }
};

TEST_F(MeasureRun, WhichDegreeSequencesStartRuns)
{
    struct Case {
        const char* why;
        std::vector<Step> steps;
        int runs;
    };
    const Case cases[] = {
        {"a class present at program start starts at the first tick", {{1, 2}}, 1},
        {"a class held many ticks is one run", {{200, 4}}, 1},
        {"2 to 3 without 0 starts no second run", {{1, 2}, {5, 3}}, 1},
        {"2, 0, 3 starts two", {{1, 2}, {1, 0}, {1, 3}}, 2},
        {"the end signal does not release the latch", {{1, 1}, {5, 128}, {1, 1}}, 1},
        {"128 alone starts nothing", {{10, 128}}, 0},
        {"0 alone starts nothing", {{10, 0}}, 0},
        {"no class: 5, 127, 129, 255", {{3, 5}, {3, 127}, {3, 129}, {3, 255}}, 0},
        {"every class 1 to 4, each after a 0",
         {{1, 1}, {1, 0}, {1, 2}, {1, 0}, {1, 3}, {1, 0}, {1, 4}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        form = FormState();
        beeps = 0;
        play(c.steps);
        EXPECT_EQ(beeps, c.runs);
        EXPECT_EQ(form.MeasureLatch, c.runs > 0);
        play({{1, 0}});
        EXPECT_FALSE(form.MeasureLatch);
    }
}

TEST_F(MeasureRun, StartArmsTheRunAndClearsPlantTextsAndCaption)
{
    fillPlantTexts();
    form.Caption = "before";
    form.TextT1 = "x";
    form.trackBar(6).setPosition(30);
    form.trackBar(7).setPosition(60);
    form.LevelValues = {0, 10, 80, 30, 40, 50};
    tick(2);  // the plot's tick count stands at 2
    const std::uint32_t startTick = now + Timer1IntervalMs;

    play({{1, 2}});

    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(lastBeepFrequency, RunStartBeepFrequency);
    EXPECT_EQ(lastBeepMs, RunStartBeepMs);
    EXPECT_EQ(form.StartTick, startTick);
    EXPECT_TRUE(form.MeasureLatch);
    EXPECT_TRUE(form.TimeMark1Pending);
    EXPECT_TRUE(form.TimeMark2Pending);
    EXPECT_TRUE(form.EndMarkPending);
    EXPECT_EQ(plantTexts(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(form.TextT1, "");
    EXPECT_EQ(form.Caption, "Consistency");
    EXPECT_EQ(form.PlotX(), 0);
    EXPECT_EQ(form.PlotTickCount, 3);  // not reset by the start
    // The run's graph: both time controls, the level of class 2.
    EXPECT_EQ(columnsWith(form.Image1, clRed), std::vector<int>{135});
    EXPECT_EQ(columnsWith(form.Image1, clBlue), std::vector<int>{255});
    EXPECT_GT(countColour(form.Image1, {20, 85, 380, 86}, clRed), 100);
}

TEST_F(MeasureRun, EndMarkIsTakenOnceAndOnlyInARun)
{
    steady(57);
    form.trackBar(6).setPosition(90);
    form.trackBar(7).setPosition(90);

    play({{10, 128}});
    EXPECT_EQ(form.Caption, "Consistency");
    EXPECT_EQ(form.TextT2, "");
    EXPECT_TRUE(columnsWith(form.Image1, clGreen).empty());

    fillPlantTexts();
    play({{1, 2}, {3 * TicksPerSecond, 2}, {1, 128}});
    const std::string t2 = mark("57", "3");
    EXPECT_EQ(text(Var::W_Consistency_T2), t2);
    EXPECT_EQ(form.Caption, "    " + t2 + "    ");
    EXPECT_EQ(columnsWith(form.Image1, clGreen), std::vector<int>{15 + 4 * 3});

    // Held for seconds more: no second mark, neither in the plant nor on the graph.
    setText(Var::W_Consistency_T2, "seen");
    play({{5 * TicksPerSecond, 128}});
    EXPECT_EQ(text(Var::W_Consistency_T2), "seen");
    EXPECT_EQ(form.TextT2, t2);
    EXPECT_EQ(columnsWith(form.Image1, clGreen), std::vector<int>{15 + 4 * 3});
}

// Time controls 30 and 60 s, the end at 45 s: all three marks, each with its own second.
TEST_F(MeasureRun, EndBeforeTheSecondTimeMark)
{
    steady(57);
    form.trackBar(6).setPosition(30);
    form.trackBar(7).setPosition(60);
    play({{1, 2}, {45 * TicksPerSecond - 1, 2}});
    EXPECT_EQ(text(Var::W_Consistency_T1), mark("57", "30"));
    EXPECT_EQ(form.Caption, mark("57", "30") + "        ");
    EXPECT_TRUE(form.TimeMark2Pending);

    play({{1, 128}, {16 * TicksPerSecond, 0}});
    EXPECT_EQ(plantTexts(),
              (std::vector<std::string>{mark("57", "30"), mark("57", "45"), mark("57", "60")}));
    EXPECT_EQ(form.Caption,
              mark("57", "30") + "    " + mark("57", "45") + "    " + mark("57", "60"));
    EXPECT_FALSE(form.TimeMark2Pending);
    // Labels at 4 pixels a second + 20, 18 pixels above the value's row.
    EXPECT_TRUE(labelAt(140, 90, "57/30", clRed));
    EXPECT_TRUE(labelAt(200, 90, "57/45", clGreen));
    EXPECT_TRUE(labelAt(260, 90, "57/60", clBlue));
    // The bytes that reach the plant.
    const std::string t1 = text(Var::W_Consistency_T1);
    EXPECT_EQ(t1, (std::string{'5', '7', '\xB0', '/', '3', '0', 's'}));
}

// The curve stands at the grid's 4 pixels a second: at every whole second of the run its last
// point lies at 4 x seconds, or one further when the start fell just before a point, and it passes
// the right edge in the 96th second.
TEST_F(MeasureRun, CurveKeepsToTheGraphsSeconds)
{
    for (int ticksBefore = 0; ticksBefore < PlotTicksPerPoint; ++ticksBefore) {
        SCOPED_TRACE(ticksBefore);
        form = FormState();
        steady(57);
        play({{1 + ticksBefore, 0}, {1, 2}});
        for (int second = 1; second <= 95; ++second) {
            play({{TicksPerSecond, 2}});
            ASSERT_EQ(form.ElapsedSeconds, second);
            ASSERT_GE(form.PlotX(), 4 * second);
            ASSERT_LE(form.PlotX(), 4 * second + 1);
        }
        // 96 s: at the last pixel of the image, and past it by a quarter second later.
        play({{TicksPerSecond, 2}});
        EXPECT_GE(form.PlotX(), Image1Width);
        play({{PlotTicksPerPoint, 2}});
        EXPECT_EQ(form.PlotX(), Image1Width + 1);
    }
}

// Every second a time control can be set to lies within the image: the marks of 77 to 90 s are
// taken at their second, at a curve point that stands under the label's own second.
TEST_F(MeasureRun, LateTimeControlsAreTaken)
{
    struct Case {
        int time1;
        int time2;
    };
    const Case cases[] = {{77, 85}, {85, 90}, {89, 90}, {90, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time1) + " and " + std::to_string(c.time2));
        form = FormState();
        steady(57);
        form.trackBar(6).setPosition(c.time1);
        form.trackBar(7).setPosition(c.time2);
        play({{1, 0}, {1, 2}});
        const std::pair<Var, int> marks[] = {{Var::W_Consistency_T1, c.time1},
                                             {Var::W_Consistency_T3, c.time2}};
        for (const auto& [var, second] : marks) {
            while (text(var).empty() && form.ElapsedSeconds <= second)
                play({{1, 2}});
            EXPECT_EQ(text(var), mark("57", std::to_string(second).c_str()));
            EXPECT_EQ(form.ElapsedSeconds, second);
            // The label's corner stands 5 pixels right of the second, the curve point 0 to 1
            // pixel right of it.
            EXPECT_GE(form.PlotX(), 4 * second);
            EXPECT_LE(form.PlotX(), 4 * second + 1);
        }
        EXPECT_TRUE(labelAt(20 + 4 * c.time1, 90, "57/" + std::to_string(c.time1),
                            c.time1 == c.time2 ? clBlue : clRed));
        EXPECT_TRUE(labelAt(20 + 4 * c.time2, 90, "57/" + std::to_string(c.time2), clBlue));
        EXPECT_FALSE(form.TimeMark1Pending);
        EXPECT_FALSE(form.TimeMark2Pending);
        EXPECT_LE(form.PlotX(), Image1Width);
    }
}

// A time mark whose second comes after the curve has left the image is not taken in that run: a
// timer that runs a fifth fast (40 ms ticks) takes the curve past the edge at 77 s.
TEST_F(MeasureRun, TimeMarkPastTheRightEdgeStaysPending)
{
    steady(57);
    form.trackBar(6).setPosition(70);
    form.trackBar(7).setPosition(85);
    setDegree(2);
    for (int i = 0; i < 92 * 25; ++i) {
        now -= 10;
        tick();
    }
    EXPECT_EQ(text(Var::W_Consistency_T1), mark("57", "70"));
    EXPECT_EQ(text(Var::W_Consistency_T3), "");
    EXPECT_TRUE(form.TimeMark2Pending);
    EXPECT_GT(form.PlotX(), Image1Width);
    EXPECT_GE(form.ElapsedSeconds, 91);
}

TEST_F(MeasureRun, ZeroWithoutEndLeavesTheEndMarkPending)
{
    steady(40);
    form.trackBar(6).setPosition(90);
    form.trackBar(7).setPosition(90);
    play({{1, 2}, {2 * TicksPerSecond, 2}, {1, 0}});
    EXPECT_FALSE(form.MeasureLatch);
    EXPECT_TRUE(form.EndMarkPending);

    // A later end signal still takes it.
    play({{TicksPerSecond, 0}, {1, 128}});
    EXPECT_EQ(text(Var::W_Consistency_T2), mark("40", "3"));
    EXPECT_FALSE(form.EndMarkPending);

    // A later class starts a new run: all three marks armed again, the plant's texts emptied.
    fillPlantTexts();
    play({{1, 0}, {1, 3}});
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(form.EndMarkPending);
    EXPECT_TRUE(form.TimeMark1Pending);
    EXPECT_TRUE(form.TimeMark2Pending);
    EXPECT_EQ(plantTexts(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(form.Caption, "Consistency");
    // The new run's curve starts again at the origin of the cleared graph (the start's own tick
    // may already add its first point).
    EXPECT_LE(form.PlotX(), 1);
    tick(4);
    EXPECT_EQ(form.Image1.pixel(15, 165), clBlack);
}

// Both time controls at the same second: both marks at one curve point, mark 1 first, so the
// blue label stands over the red one.
TEST_F(MeasureRun, BothTimeControlsAtTheSameSecond)
{
    steady(57);
    form.trackBar(6).setPosition(10);
    form.trackBar(7).setPosition(10);
    play({{1, 2}, {11 * TicksPerSecond, 2}});
    const std::string t = mark("57", "10");
    EXPECT_EQ(text(Var::W_Consistency_T1), t);
    EXPECT_EQ(text(Var::W_Consistency_T3), t);
    EXPECT_EQ(form.Caption, t + "        " + t);
    EXPECT_TRUE(labelAt(60, 90, "57/10", clBlue));
    const Size ext = form.Image1.textExtent("57/10");
    EXPECT_EQ(countColour(form.Image1, {60, 90, 60 + ext.width, 90 + ext.height}, clRed), 0);
}

// A time control at 0 takes its mark at the first curve point after the start tick, whichever
// of the five ticks of the cadence the start falls on; the label stands at image x 20.
TEST_F(MeasureRun, TimeControlAtZero)
{
    for (int ticksBefore = 0; ticksBefore < PlotTicksPerPoint; ++ticksBefore) {
        SCOPED_TRACE(ticksBefore);
        form = FormState();
        steady(57);
        form.trackBar(6).setPosition(0);
        form.trackBar(7).setPosition(90);
        fillPlantTexts();
        play({{ticksBefore + 1, 0}, {1, 2}, {PlotTicksPerPoint, 2}});
        EXPECT_EQ(text(Var::W_Consistency_T1), mark("57", "0"));
        EXPECT_EQ(form.Caption, mark("57", "0") + "        ");
        EXPECT_TRUE(labelAt(20, 90, "57/0", clRed));
    }
}

// The operator moves TrackBar6 during a run: the graph starts again from its left edge while the
// run's seconds go on, the pending mark is still taken at its second (label at 4 x seconds), and
// no new run starts until the degree has read 0.
TEST_F(MeasureRun, TrackBarMovedDuringARun)
{
    steady(57);
    form.trackBar(6).setPosition(50);
    form.trackBar(7).setPosition(90);
    play({{1, 2}, {10 * TicksPerSecond, 2}});
    ASSERT_GE(form.PlotX(), 40);

    form.trackBar(6).setPosition(20);
    TrackBar1Change(form, 6);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(form.PlotX(), 0);

    play({{1, 1}, {11 * TicksPerSecond, 1}});
    EXPECT_EQ(beeps, 2);  // the class is held, the latch stays set
    EXPECT_EQ(text(Var::W_Consistency_T1), mark("57", "20"));
    EXPECT_TRUE(labelAt(100, 90, "57/20", clRed));
    // The curve restarted at the left edge: about 11 s of points, not 21.
    EXPECT_GE(form.PlotX(), 11 * 4);
    EXPECT_LE(form.PlotX(), 11 * 4 + 1);

    play({{1, 0}, {1, 3}});
    EXPECT_EQ(beeps, 3);
}

// Started while the plant's degree already holds a class: the needle climbs from 0 one unit a
// tick. What it shows then is no measurement, and the plant gets none of it as a mark: the end
// mark waits until the needle has caught up with the plant's value, a time mark whose second
// comes before is not taken. Once caught up, marks come as in any run.
TEST_F(MeasureRun, StartedDuringARunMarksNothingOfTheNeedlesClimb)
{
    struct Case {
        const char* why;
        std::vector<Step> steps;
        std::vector<std::string> texts;  // T1, T2, T3 in the plant afterwards
    };
    // TrackBar6 at 1 s, TrackBar7 at 4 s; the plant's value 60 takes the needle 3 s to reach.
    const Case cases[] = {
        {"the end 0.4 s after the start, then 0: no end mark",
         {{8, 2}, {1, 128}, {10, 0}},
         {"", "", ""}},
        {"the end held until the needle has caught up: taken with the plant's value",
         {{8, 2}, {4 * TicksPerSecond, 128}},
         {"", mark("60", "3"), mark("60", "4")}},
        {"a run on: no time mark during the climb, the later one taken",
         {{5 * TicksPerSecond, 2}},
         {"", "", mark("60", "4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        form = FormState();
        beeps = 0;
        form.trackBar(6).setPosition(1);
        form.trackBar(7).setPosition(4);
        fillPlantTexts();
        setConsistency(60);
        play(c.steps);
        EXPECT_EQ(beeps, 1) << "the run still starts at the first tick";
        EXPECT_EQ(plantTexts(), c.texts);
        EXPECT_EQ(form.TextT2, c.texts[1]);
    }

    // Caught up, the next run is an ordinary one: a jump of the plant's value is marked with
    // the needle as it stands, at once.
    play({{1, 0}, {1, 3}});
    setConsistency(90);
    play({{2, 3}, {1, 128}});
    EXPECT_EQ(text(Var::W_Consistency_T2), mark("62", "0"));
}

}  // namespace
}  // namespace konsivo
