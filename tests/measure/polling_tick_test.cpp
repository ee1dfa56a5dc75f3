// The polling tick against a real plant segment in this process, without a screen.

#include "measure/polling_tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "measure/measure_run.h"
#include "plant_fixture.h"

namespace konsivo {
namespace {

using test::PlantFixture;

class PollingTick : public PlantFixture {};

// A log line without its count and time stamp.
std::string messageOf(const std::string& line)
{
    const std::size_t stamp = line.find(" - ");
    const std::size_t message = line.find(" - ", stamp + 3);
    return message == std::string::npos ? line : line.substr(message + 3);
}

TEST_F(PollingTick, DisplayValueFollowsThePlantOneUnitATick)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* why;
        std::int32_t shown;
        double plant;
        std::vector<std::pair<int, std::int32_t>> ticksThenShown;
    };
    const Case cases[] = {
        {"57.5 from program start reaches 58 after 58 ticks",
         0,
         57.5,
         {{57, 57}, {1, 58}, {20, 58}}},
        {"42 falling to 40", 42, 40.0, {{1, 41}, {1, 40}, {5, 40}}},
        {"-1.5 heads for -2", 0, -1.5, {{1, -1}, {1, -2}, {5, -2}}},
        {"12.5 heads for 12", 14, 12.5, {{1, 13}, {1, 12}, {3, 12}}},
        {"NaN keeps the dial still", 10, std::nan(""), {{5, 10}}},
        {"infinity keeps the dial still", 10, Inf, {{5, 10}}},
        {"minus infinity keeps the dial still", 10, -Inf, {{5, 10}}},
        {"a huge value is approached like any other", 10, 1e300, {{3, 13}}},
        {"a huge negative value too", -10, -1e300, {{3, -13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        form.DisplayValue = c.shown;
        setConsistency(c.plant);
        for (const auto& [ticks, shown] : c.ticksThenShown) {
            tick(ticks);
            EXPECT_EQ(form.DisplayValue, shown);
        }
    }
}

// Each tested read that fails logs its own line in every tick and leaves the last value in use.
TEST_F(PollingTick, FailedReadsLogAndKeepTheLastValue)
{
    setMixer(true);
    setConsistency(20.0);
    setDegree(0);
    tick(5);
    ASSERT_TRUE(form.Visible);
    ASSERT_EQ(form.DisplayValue, 5);

    // The plant changes everything, then stops answering for one variable at a time.
    struct Case {
        Var var;
        const char* name;
    };
    const Case cases[] = {
        {Var::W_Consistency_Degree, "W_Consistency_Degree"},
        {Var::GI_Mixer1_on, "GI_Mixer1_on"},
        {Var::G_Mixer1_Consistency_Display, "G_Mixer1_Consistency_Display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMixer(true);
        setConsistency(20.0);
        setDegree(0);
        tick();
        const std::int32_t shown = form.DisplayValue;
        const int linesBefore = static_cast<int>(logLines().size());

        setMixer(false);
        setConsistency(-100.0);
        setDegree(7);
        setOffline(c.var, true);
        tick(3);

        // The first failure is told; the two that repeat it are counted.
        EXPECT_EQ(logLinesNaming(c.name), 1);
        EXPECT_EQ(static_cast<int>(logLines().size()) - linesBefore, 1);
        switch (c.var) {
        case Var::W_Consistency_Degree: EXPECT_EQ(form.CurrentDegree, DegreeReadFailed); break;
        case Var::GI_Mixer1_on:
            EXPECT_TRUE(form.Visible);  // the last byte read said "on"
            break;
        default:
            EXPECT_EQ(form.DisplayValue, shown + 3);  // still heading for 20
            break;
        }
        setOffline(c.var, false);
        tick();
        EXPECT_EQ(logLinesNaming(c.name), 1);
        EXPECT_EQ(messageOf(logLines().back()),
                  std::string("MemShReadVar ") + c.name + " reads again after 3 failed reads");
        // Back online, the plant's new state is read.
        if (c.var == Var::W_Consistency_Degree) {
            EXPECT_EQ(form.CurrentDegree, 7);
        }
        if (c.var == Var::GI_Mixer1_on) {
            EXPECT_FALSE(form.Visible);
        }
    }
}

// A plant away for hours (a control system left off over a weekend) fails three reads a tick: the
// log gets the first failure of each, then one line a minute with the count left out, and one
// when the reads work again; a new kind of failure is told at once.
TEST_F(PollingTick, RepeatedFailedReadsAreCountedNotLoggedEachTick)
{
    constexpr int TicksPerMinute = 60 * 1000 / 50;
    setMixer(true);
    tick();
    const std::size_t before = logLines().size();
    setOffline(Var::GI_Mixer1_on, true);
    const auto logged = [&] {
        std::vector<std::string> messages;
        for (std::size_t i = before; i < logLines().size(); ++i)
            messages.push_back(messageOf(logLines()[i]));
        return messages;
    };
    const std::string failed = "# Error MemShReadVar (7) GI_Mixer1_on";
    tick(TicksPerMinute);
    EXPECT_EQ(logged(), std::vector<std::string>{failed}) << "the first failure alone";
    tick();
    EXPECT_EQ(logged(),
              (std::vector<std::string>{failed,
                                        failed + ": " + std::to_string(TicksPerMinute) +
                                            " more failed reads not logged"}));
    // Ten more minutes: ten more lines, not twelve thousand.
    tick(10 * TicksPerMinute);
    EXPECT_EQ(logged().size(), 12u);
    tick(TicksPerMinute / 2);
    setOffline(Var::GI_Mixer1_on, false);
    tick();
    const std::vector<std::string> end = logged();
    ASSERT_EQ(end.size(), 14u);
    EXPECT_EQ(end[12],
              failed + ": " + std::to_string(TicksPerMinute / 2) + " more failed reads not logged");
    EXPECT_EQ(end[13],
              "MemShReadVar GI_Mixer1_on reads again after " +
                  std::to_string(11 * TicksPerMinute + 1 + TicksPerMinute / 2) + " failed reads");

    // The next failure is a new one: told at once.
    setOffline(Var::GI_Mixer1_on, true);
    tick(3);
    EXPECT_EQ(logged().size(), 15u);
    EXPECT_EQ(logged().back(), failed);
}

// The mixer at the very first tick cannot be read: its byte is still 0, so the window goes.
TEST_F(PollingTick, FailedMixerReadAtFirstTickHidesTheWindow)
{
    form.Visible = true;
    setMixer(true);
    setOffline(Var::GI_Mixer1_on, true);
    tick();
    EXPECT_FALSE(form.Visible);
    EXPECT_EQ(logLinesNaming("GI_Mixer1_on"), 1);
}

TEST_F(PollingTick, FailedDegreeReadTakesNoEndMarkUntilTheNextGoodRead)
{
    setDegree(2);
    tick();
    ASSERT_TRUE(form.EndMarkPending);

    setDegree(128);
    setOffline(Var::W_Consistency_Degree, true);
    tick();
    EXPECT_EQ(form.CurrentDegree, 255);
    EXPECT_TRUE(form.EndMarkPending);
    EXPECT_EQ(text(Var::W_Consistency_T2), "");

    setOffline(Var::W_Consistency_Degree, false);
    tick();
    EXPECT_FALSE(form.EndMarkPending);
    EXPECT_NE(text(Var::W_Consistency_T2), "");
}

TEST_F(PollingTick, ElapsedSecondsAcrossTheWrapAroundOfTheTickCount)
{
    struct Case {
        std::uint32_t start;
        std::uint32_t now;
        std::int32_t seconds;
        const char* why;
    };
    const Case cases[] = {
        {0xFFFFF830u, 1000, 3, "2 s before the wrap, 1 s after"},
        {0xFFFFFFFFu, 0, 0, "one millisecond across"},
        {4'000'000'000u, 4'000'059'999u, 59, "truncated, not rounded"},
        {1000, 500, 0, "half a second before the start truncates toward zero"},
        {3000, 500, -2, "earlier still: negative"},
        {0, 0x7FFFFFFFu, 2147483, "the largest forward difference"},
        {0, 0x80000000u, -2147483, "half the range reads as negative"},
    };
    for (const Case& c : cases) {
        form.StartTick = c.start;
        now = c.now - Timer1IntervalMs;  // tick() moves the clock first
        tick();
        EXPECT_EQ(form.ElapsedSeconds, c.seconds) << c.why;
    }
}

// A run that spans the wrap: its time mark still comes at the right second.
TEST_F(PollingTick, RunAcrossTheWrapTakesItsMarkOnTime)
{
    form.trackBar(6).setPosition(8);
    form.DisplayValue = 57;
    setConsistency(57.0);
    now = 0xFFFFFFFFu - 3000;
    setDegree(1);
    tick();
    ASSERT_EQ(form.StartTick, 0xFFFFFFFFu - 2950);
    tick(8 * 20 + 4);
    EXPECT_EQ(text(Var::W_Consistency_T1), std::string("57") + '\xB0' + "/8s");
}

TEST_F(PollingTick, WindowFollowsTheMixerWhileTheDialGoesOn)
{
    setConsistency(80.0);
    setMixer(true);
    tick();
    EXPECT_TRUE(form.Visible);

    setMixer(false);
    tick();
    EXPECT_FALSE(form.Visible);

    // Hidden, the needle, the dial's image and the curve go on being drawn.
    const double angle = form.NeedleAngle;
    const std::vector<Color> dial = form.Image2.pixels();
    const std::int32_t plotX = form.PlotX();
    tick(20);
    EXPECT_FALSE(form.Visible);
    EXPECT_EQ(form.DisplayValue, 22);
    EXPECT_NE(form.NeedleAngle, angle);
    EXPECT_NE(form.Image2.pixels(), dial);
    EXPECT_EQ(form.PlotX(), plotX + 4);

    setMixer(true);
    tick();
    EXPECT_TRUE(form.Visible);
}

// A point every fifth tick, counted from 0 at program start: the first comes at the sixth tick,
// and from then on four come in every second of 20 ticks, the 4 pixels a second of the time grid.
TEST_F(PollingTick, CadenceOfTheCurve)
{
    const std::pair<int, std::int32_t> ticksThenPlotX[] = {
        {5, 0}, {1, 1}, {4, 1}, {1, 2}, {5, 3}, {15, 6}, {20, 10}, {10 * 20, 50},
    };
    for (const auto& [ticks, plotX] : ticksThenPlotX) {
        tick(ticks);
        EXPECT_EQ(form.PlotX(), plotX);
        EXPECT_GE(form.PlotTickCount, 1);
        EXPECT_LE(form.PlotTickCount, PlotTicksPerPoint);
    }
}

// At the right edge the curve stops, and so does its tick count: the point past the edge comes
// with the tick at 96.25 s, after the last second a time control can be set to (90).
TEST_F(PollingTick, CurveStopsPastTheRightEdge)
{
    tick(6 + 5 * (Image1Width - 1));
    EXPECT_EQ(form.PlotX(), Image1Width) << "the last point within the image";
    tick(5);
    EXPECT_EQ(form.PlotX(), Image1Width + 1);
    const std::int32_t count = form.PlotTickCount;
    tick(100);
    EXPECT_EQ(form.PlotX(), Image1Width + 1);
    EXPECT_EQ(form.PlotTickCount, count);
}

}  // namespace
}  // namespace konsivo
