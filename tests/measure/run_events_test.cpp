// The run's events carry what they mean: a start hands the run as it starts, with the batch its
// own start read and the settings in force then, dated by the wall clock; a point the point; a
// mark the mark as the plant got it. A listener needs nothing else of the form or the link.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/measure_run.h"
#include "plant_fixture.h"
#include "platform/clock.h"
#include "run/batch_text.h"
#include "run/run_events.h"

namespace konsivo {
namespace {

using test::PlantFixture;

constexpr int TicksPerSecond = 1000 / 50;
constexpr std::int64_t Wall = 1798207200000;  // 2026-12-25 14:00 UTC

struct Marked {
    RunMarkKind kind;
    RunMark mark;
    RunPoint shown;  // the form's seconds and value at the event
};

// Each kind of event in the order it came.
class Spy final : public RunEvents {
public:
    void runStarted(const FormState&, const MeasurementRun& run) override { starts.push_back(run); }
    void curvePoint(const FormState& form, const RunPoint& point) override
    {
        points.push_back(point);
        shownAtPoints.push_back({form.ElapsedSeconds, form.DisplayValue});
    }
    void markTaken(const FormState& form, RunMarkKind kind, const RunMark& mark) override
    {
        marks.push_back({kind, mark, {form.ElapsedSeconds, form.DisplayValue}});
    }
    void rightEdgeReached(const FormState&) override {}
    void shutdown(const FormState&) override {}

    std::vector<MeasurementRun> starts;
    std::vector<RunPoint> points;
    std::vector<RunPoint> shownAtPoints;
    std::vector<Marked> marks;
};

class RunEventsTest : public PlantFixture {
protected:
    void SetUp() override
    {
        PlantFixture::SetUp();
        setUtcNowForTesting([this] { return wall; });
        form.Runs = &spy;
        form.LevelValues = {0, 60, 85, 90, 95, 99};
        form.trackBar(6).setPosition(1);
        form.trackBar(7).setPosition(2);
        setMixer(true);
    }
    void TearDown() override
    {
        setUtcNowForTesting({});
        PlantFixture::TearDown();
    }

    std::int64_t wall = Wall;
    Spy spy;
};

TEST_F(RunEventsTest, AStartHandsTheRunWithTheBatchOfItsOwnStart)
{
    form.Rows[0].nameText = "K\xE4se";  // Windows-1252, as the panel shows it
    form.Rows[0].valueText = "1,05";
    setText(Var::G_Mixer1_Order_Code, "A-1234");
    setText(Var::G_Mixer1_Recipe_Code, "C25/30 \xB0");
    setDegree(2);
    tick();
    // The plant's next batch comes while the run is measured; only the next start reads it.
    setText(Var::G_Mixer1_Order_Code, "B-7");
    setDegree(0);
    tick(3 * TicksPerSecond);
    form.trackBar(6).setPosition(5);
    wall += 60'000;
    setDegree(3);
    tick();

    const std::vector<MeasurementRun>& starts = spy.starts;
    ASSERT_EQ(starts.size(), 2u);
    const MeasurementRun& first = starts[0];
    EXPECT_EQ(first.startUtcMs, Wall);
    EXPECT_EQ(first.degree, 2);
    EXPECT_EQ(first.level, 85);
    EXPECT_EQ(first.timeControl1, 1);
    EXPECT_EQ(first.timeControl2, 2);
    EXPECT_EQ(batchText(first.orderCode), "A-1234");
    EXPECT_EQ(first.orderCode.size(), BatchBlockSize) << "the plant's block, as read";
    EXPECT_EQ(batchText(first.recipeCode), "C25/30 \xC2\xB0");
    EXPECT_EQ(first.corrections[0], (RunCorrection{"K\xC3\xA4se", "1,05"})) << "in UTF-8";
    EXPECT_TRUE(first.points.empty());
    EXPECT_EQ(first.id, 0);

    const MeasurementRun& second = starts[1];
    EXPECT_EQ(second.startUtcMs, Wall + 60'000);
    EXPECT_EQ(second.degree, 3);
    EXPECT_EQ(second.level, 90);
    EXPECT_EQ(second.timeControl1, 5);
    EXPECT_EQ(batchText(second.orderCode), "B-7");
}

TEST_F(RunEventsTest, PointsAndMarksAreWhatTheTickPlottedAndThePlantGot)
{
    // The dial has shown the plant's value before (a program running for a while), so the climb
    // below is the plant's, whose marks are taken as they come, not the needle's start-up climb,
    // which takes none.
    form.DisplayCaughtUp = true;
    setConsistency(57);
    setDegree(1);
    tick(3 * TicksPerSecond);
    setDegree(128);
    tick();

    const std::vector<RunPoint>& points = spy.points;
    ASSERT_GE(points.size(), 11u);  // four a second
    EXPECT_EQ(points.front().seconds, 0);
    EXPECT_EQ(points.back().seconds, 3) << "the end mark's tick plots too";
    EXPECT_EQ(points, spy.shownAtPoints) << "each point as the tick plotted it";
    EXPECT_GT(points.back().value, points.front().value) << "the value climbs toward 57";
    const std::vector<Marked>& marks = spy.marks;
    ASSERT_EQ(marks.size(), 3u);
    const struct {
        RunMarkKind kind;
        Var variable;
    } expected[] = {{RunMarkKind::T1, Var::W_Consistency_T1},
                    {RunMarkKind::T3, Var::W_Consistency_T3},
                    {RunMarkKind::T2, Var::W_Consistency_T2}};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(markName(expected[i].kind));
        EXPECT_EQ(marks[i].kind, expected[i].kind);
        const RunMark& m = marks[i].mark;
        EXPECT_TRUE(m.taken);
        EXPECT_EQ(m.seconds, marks[i].shown.seconds);
        EXPECT_EQ(m.value, marks[i].shown.value);
        const std::string plant = text(expected[i].variable);
        EXPECT_EQ(m.text, std::to_string(m.value) + "\xC2\xB0/" + std::to_string(m.seconds) + "s");
        EXPECT_EQ(plant, std::to_string(m.value) + "\xB0/" + std::to_string(m.seconds) + "s")
            << "the plant got the same text in its code page";
    }
    EXPECT_EQ(marks[0].mark.seconds, 1);
    EXPECT_EQ(marks[1].mark.seconds, 2);
    EXPECT_EQ(marks[2].mark.seconds, 3);
}

// A run whose start the program did not see (its first degree read already held a class) is
// handed as joined under way, and only that one: once the program has read a degree outside the
// classes (no run, or a run's end) every start is seen. A failed read (255) tells nothing.
TEST_F(RunEventsTest, ARunStartedBeforeTheProgramIsHandedAsJoined)
{
    struct Case {
        const char* why;
        std::vector<std::uint8_t> degrees;  // one a second from the program's start
        std::vector<bool> joined;  // of each run started
    };
    const Case cases[] = {
        {"a class at the first read, then a run seen from its start", {2, 0, 3}, {true, false}},
        {"no run at the first read", {0, 2, 0, 1}, {false, false}},
        {"a run's end at the first read", {128, 2}, {false}},
        {"failed reads, then a class", {255, 255, 4, 0, 2}, {true, false}},
        {"failed reads, then no run", {255, 0, 4}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        form = FormState();
        form.Runs = &spy;
        form.LevelValues = {0, 60, 85, 90, 95, 99};
        spy.starts.clear();
        setConsistency(40);
        for (const std::uint8_t d : c.degrees) {
            setDegree(d);
            tick(TicksPerSecond);
        }
        std::vector<bool> joined;
        for (const MeasurementRun& r : spy.starts)
            joined.push_back(r.joined);
        EXPECT_EQ(joined, c.joined);
    }
}

}  // namespace
}  // namespace konsivo
