// Run records of whole runs played against a plant in this process: what each record holds, when
// it closes, how many are kept, and that a record that cannot be written costs a log line and
// nothing else.

#include "records/run_recorder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "files/log.h"
#include "measure/measure_run.h"
#include "measure/plant_fixture.h"
#include "platform/clock.h"
#include "raster/png.h"
#include "records/record_files.h"
#include "run/run_csv.h"
#include "run/utc_time.h"
#include "settings/levels.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/test_system.h"

namespace konsivo {
namespace {

using namespace std::chrono;
using konsivo::test::FileSizeLimit;
using konsivo::test::folderThroughAFile;
using konsivo::test::readFile;
using konsivo::test::TempDir;
using konsivo::test::writeFile;
using test::PlantFixture;

constexpr int TicksPerSecond = 1000 / 50;
// Points from the left edge until the curve passes the right one (x 1 to 385).
constexpr int PointsToTheEdge = Image1Width + 1;

const system_clock::time_point FirstStart = sys_days{year{2026} / 12 / 22} + hours{14};

struct Step {
    int ticks;
    std::uint8_t degree;
};

// A CSV record as lines of fields.
struct Csv {
    std::vector<RunPoint> points;
    std::vector<std::string> marks;  // "T1,10,57,57°/10s" as written
    std::vector<std::string> header;  // the lines of the batch and the settings, as written
};

Csv parseCsv(const std::string& text)
{
    Csv csv;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "kind,seconds,value,text");
    while (std::getline(in, line)) {
        if (line.rfind("point,", 0) == 0) {
            RunPoint p;
            std::istringstream fields(line.substr(6));
            char comma = 0;
            fields >> p.seconds >> comma >> p.value;
            csv.points.push_back(p);
        } else if (line.rfind("T1,", 0) == 0 || line.rfind("T2,", 0) == 0 ||
                   line.rfind("T3,", 0) == 0) {
            csv.marks.push_back(line);
        } else {
            csv.header.push_back(line);
        }
    }
    return csv;
}

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(dir))
        return names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string utf8Mark(int value, int seconds)
{
    return std::to_string(value) + "\xC2\xB0/" + std::to_string(seconds) + "s";
}

// The CSV line of a mark that the plant got as plantText, taken at the given second.
std::string markLine(const char* kind, int seconds, const std::string& plantText)
{
    const std::string value = plantText.substr(0, plantText.find('\xB0'));
    EXPECT_EQ(plantText, value + "\xB0/" + std::to_string(seconds) + "s");
    return std::string(kind) + "," + std::to_string(seconds) + "," + value + "," +
        utf8Mark(std::stoi(value), seconds);
}

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += n + " ";
    return out;
}

// Holds the records' writer thread at its next write until released, as a disk that does not
// answer; gives up after a while (and says so) so that a tick that waited for the writer shows as
// a failure instead of a hang.
class DiskGate {
public:
    void pass()
    {
        std::unique_lock lock(mutex_);
        if (!opened_.wait_for(lock, seconds{20}, [this] { return open_; }))
            timedOut_ = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void reset()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        timedOut_ = false;
    }
    bool timedOut()
    {
        std::lock_guard lock(mutex_);
        return timedOut_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool timedOut_ = false;
};

class RunRecords : public PlantFixture {
protected:
    void SetUp() override
    {
        PlantFixture::SetUp();
        // Start-up has made the data directory by the time any run is recorded.
        std::filesystem::create_directory(dir.path() + "/data");
        runs = dir.path() + "/data/runs/";
        useRecorder(runs, 1000);
        form.trackBar(6).setPosition(2);
        form.trackBar(7).setPosition(4);
        setMixer(true);
    }

    void useRecorder(const std::string& directory, std::int32_t keep)
    {
        // Each run starts 100 s of wall time after the one before.
        setUtcNowForTesting([this] {
            wallClock += seconds{100};
            return utcMs(wallClock);
        });
        recorder = std::make_unique<RunRecorder>(directory, keep);
        form.Runs = recorder.get();
    }

    void TearDown() override
    {
        gate.release();
        setUtcNowForTesting({});
        PlantFixture::TearDown();
    }

    void holdTheDisk()
    {
        recorder->setWriteGateForTesting([this] { gate.pass(); });
    }

    // Ticks with the degree held; each curve point seen from outside: the seconds the tick
    // counted (0 in the tick that starts a run, whose clock has just begun) and the value.
    void play(const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            setDegree(s.degree);
            for (int i = 0; i < s.ticks; ++i) {
                const int beepsBefore = beeps;
                const std::int32_t x = form.PlotX();
                // The plant's value climbs, so each point carries its own value.
                setConsistency(form.DisplayValue + 2);
                tick();
                if (beeps != beepsBefore)
                    seen.emplace_back();
                if (form.PlotX() != x && !seen.empty() && form.PlotX() != 0)
                    seen.back().push_back(
                        {beeps != beepsBefore ? 0 : form.ElapsedSeconds, form.DisplayValue});
            }
        }
    }

    std::string stem(int run, int degree) const
    {
        return recordBaseStem(utcMs(FirstStart + seconds{100 * run}), degree);
    }

    std::string csvOf(int run, int degree) { return readFile(runs + stem(run, degree) + ".csv"); }

    std::vector<std::string> faultLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& l : logLines())
            if (l.find(" - # Run record not") != std::string::npos)
                lines.push_back(l.substr(l.find("# Run record")));
        return lines;
    }

    TempDir dir;
    std::string runs;
    system_clock::time_point wallClock = FirstStart - seconds{100};
    DiskGate gate;  // before the recorder, whose end may still pass it
    std::unique_ptr<RunRecorder> recorder;
    std::vector<std::vector<RunPoint>> seen;  // the points of each run, as plotted
};

TEST_F(RunRecords, TwoRunsGiveTwoRecordsWithTheirPointsMarksAndGraph)
{
    // Points before the first run are no record.
    play({{30, 0}});
    EXPECT_TRUE(namesIn(runs).empty());

    play({{1, 2}, {5 * TicksPerSecond, 2}, {1, 128}});
    // The end mark puts the finished run on disk at once: a program killed now loses nothing.
    recorder->waitIdle();
    ASSERT_EQ(namesIn(runs), (std::vector<std::string>{stem(0, 2) + ".csv", stem(0, 2) + ".png"}))
        << "not written at the end mark";
    const std::string t1 = text(Var::W_Consistency_T1);
    const std::string t2 = text(Var::W_Consistency_T2);
    const std::string t3 = text(Var::W_Consistency_T3);
    const Csv atEndMark = parseCsv(csvOf(0, 2));
    EXPECT_EQ(atEndMark.points, seen[0]);
    EXPECT_EQ(atEndMark.marks,
              (std::vector<std::string>{markLine("T1", 2, t1), markLine("T2", 5, t2),
                                        markLine("T3", 4, t3)}));
    EXPECT_TRUE(readPng(runs + stem(0, 2) + ".png").pixels == form.Image1.pixels());
    play({{20, 0}});
    const std::vector<Color> graphAtClose = form.Image1.pixels();

    play({{1, 3}, {3 * TicksPerSecond, 3}});
    recorder->waitIdle();
    ASSERT_EQ(namesIn(runs), (std::vector<std::string>{stem(0, 2) + ".csv", stem(0, 2) + ".png"}));

    const Csv first = parseCsv(csvOf(0, 2));
    ASSERT_EQ(seen.size(), 2u);
    // The close wrote it again, with the points after the end mark and the graph then.
    EXPECT_EQ(first.points, seen[0]);
    EXPECT_GT(first.points.size(), atEndMark.points.size());
    // 122 ticks from the start to the tick before the next: a point every fifth.
    EXPECT_NEAR(double(first.points.size()), 122 / 5.0, 1.0);
    // The texts in the file are the ones the plant got, in UTF-8.
    EXPECT_EQ(first.marks,
              (std::vector<std::string>{markLine("T1", 2, t1), markLine("T2", 5, t2),
                                        markLine("T3", 4, t3)}));
    // The graph as it stood when the next run began, before it was cleared.
    const PngImage png = readPng(runs + stem(0, 2) + ".png");
    EXPECT_EQ(png.width, Image1Width);
    EXPECT_EQ(png.height, Image1Height);
    EXPECT_TRUE(png.pixels == graphAtClose);

    // The second closes at shutdown: its end mark was never taken.
    recorder->shutdown(form);
    const Csv second = parseCsv(csvOf(1, 3));
    EXPECT_EQ(second.points, seen[1]);
    EXPECT_EQ(second.marks,
              (std::vector<std::string>{markLine("T1", 2, text(Var::W_Consistency_T1)), "T2,,,",
                                        "T3,,,"}));
    EXPECT_TRUE(readPng(runs + stem(1, 3) + ".png").pixels == form.Image1.pixels());
    EXPECT_TRUE(faultLines().empty());

    // Nothing more comes after shutdown.
    play({{1, 0}, {1, 4}, {100, 4}});
    recorder->shutdown(form);
    EXPECT_EQ(namesIn(runs).size(), 4u);
}

// The start tick plots a point when the cadence is due; the run's clock has just begun, whatever
// the previous run's seconds were: the record has that point at 0 seconds.
// Each record holds the batch its own start read, and the settings in force then: the next
// run's start reads the plant's new batch only after the record before has closed.
TEST_F(RunRecords, ARecordHoldsTheBatchAndTheSettingsOfItsOwnStart)
{
    form.LevelValues = {0, 60, 85, 90, 95, 99};
    form.Rows[0].nameText = "Sand";
    form.Rows[0].valueText = "1.05";
    form.Rows[7].nameText = "Kies";
    setText(Var::G_Mixer1_Order_Code, "A-1234");
    setText(Var::G_Mixer1_Recipe_Code, "C25/30");
    setText(Var::G_Mixer1_Batch_State, "3");
    setText(Var::G_Mixer1_Batch_Volume, "2.5");
    play({{1, 2}, {3 * TicksPerSecond, 2}, {1, 0}});

    setText(Var::G_Mixer1_Order_Code, "B-7");
    setText(Var::G_Mixer1_Recipe_Code, "C30/37");
    form.Rows[0].valueText = "1.10";
    form.trackBar(6).setPosition(3);
    play({{1, 3}, {2 * TicksPerSecond, 3}});
    recorder->shutdown(form);

    struct Expected {
        int run, degree, level, t1, t2;
        const char *order, *recipe, *factor;
    };
    for (const Expected& e : {Expected{0, 2, 85, 2, 4, "A-1234", "C25/30", "1.05"},
                              Expected{1, 3, 90, 3, 4, "B-7", "C30/37", "1.10"}}) {
        const std::vector<std::string> header = parseCsv(csvOf(e.run, e.degree)).header;
        auto has = [&](const std::string& line) {
            EXPECT_NE(std::find(header.begin(), header.end(), line), header.end())
                << "run " << e.run << " lacks " << line;
        };
        has("format,,3,konsivo run record");
        has("start,,," + utcText(utcMs(FirstStart + seconds{100 * e.run})));
        has("class,," + std::to_string(e.degree) + ",");
        has("level,," + std::to_string(e.level) + ",");
        has("time_control_1,," + std::to_string(e.t1) + ",");
        has("time_control_2,," + std::to_string(e.t2) + ",");
        has(std::string("order_code,,,") + e.order);
        has(std::string("recipe_code,,,") + e.recipe);
        has("batch_state,,,3");
        has("batch_volume,,,2.5");
        has("correction_name,1,,Sand");
        has(std::string("correction_factor,1,,") + e.factor);
        has("correction_name,8,,Kies");
    }
}

// What the history gets: every record once as it closes and again for a late mark, with keep 0
// as well, where no file is written.
TEST_F(RunRecords, TheHistoryHearsEachCloseAndEachLateMarkWithOrWithoutFiles)
{
    for (const std::int32_t keep : {1000, 0}) {
        SCOPED_TRACE(keep);
        runs = dir.path() + "/data/runs" + std::to_string(keep) + "/";
        useRecorder(runs, keep);
        struct Told {
            std::int32_t degree;
            std::size_t marks;
            bool withStem;
            bool first;
        };
        std::vector<Told> told;
        recorder->setRecordClosed([&](const MeasurementRun& r, bool first) {
            std::size_t marks = 0;
            for (const RunMark& m : r.marks)
                marks += m.taken ? 1 : 0;
            told.push_back({r.degree, marks, !r.recordStem.empty(), first});
        });
        // A class-1 run to the right edge (T1 at 2 s, T3 at 4 s), its end mark late; then a
        // class-2 run closed at shutdown.
        play({{1, 0}, {1, 1}, {100 * TicksPerSecond, 1}});
        recorder->waitIdle();
        ASSERT_EQ(told.size(), 1u);
        play({{1, 128}, {1, 0}, {1, 2}, {TicksPerSecond, 2}});
        recorder->shutdown(form);
        ASSERT_EQ(told.size(), 3u);
        const bool files = keep > 0;
        EXPECT_TRUE(told[0].degree == 1 && told[0].marks == 2 && told[0].first &&
                    told[0].withStem == files);
        EXPECT_TRUE(told[1].degree == 1 && told[1].marks == 3 && !told[1].first);
        EXPECT_TRUE(told[2].degree == 2 && told[2].first);
        if (files) {
            EXPECT_EQ(namesIn(runs).size(), 4u);
        } else {
            EXPECT_TRUE(namesIn(runs).empty()) << "keep 0 wrote files";
        }
    }
}

TEST_F(RunRecords, APointInTheTickOfTheStartIsAtZeroSeconds)
{
    play({{1, 2}, {7 * TicksPerSecond, 2}, {1, 0}});
    while (form.PlotTickCount != PlotTicksPerPoint)
        play({{1, 0}});
    play({{1, 3}});
    ASSERT_EQ(form.PlotX(), 1) << "no point in the start tick";
    play({{2 * TicksPerSecond, 3}});
    recorder->shutdown(form);

    const Csv csv = parseCsv(csvOf(1, 3));
    ASSERT_FALSE(csv.points.empty());
    EXPECT_EQ(csv.points.front().seconds, 0);
    EXPECT_EQ(csv.points, seen[1]);
}

// A class-1 run of 10 s: four points in every whole second, as the graph's 4 pixels a second.
TEST_F(RunRecords, ARunHasFourPointsASecond)
{
    play({{1, 0}, {1, 1}, {10 * TicksPerSecond, 1}, {1, 128}, {1, 0}});
    recorder->shutdown(form);
    const Csv csv = parseCsv(csvOf(0, 1));
    EXPECT_EQ(csv.points, seen[0]);
    EXPECT_GE(csv.points.size(), 40u);
    EXPECT_LE(csv.points.size(), 41u);
    std::vector<int> perSecond(11);
    for (const RunPoint& p : csv.points) {
        ASSERT_GE(p.seconds, 0);
        ASSERT_LE(p.seconds, 10);
        ++perSecond[std::size_t(p.seconds)];
    }
    EXPECT_EQ(perSecond, (std::vector<int>{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, perSecond[10]}));
    EXPECT_LE(perSecond[10], 1) << "the tick of 10 s and the end's own";
    EXPECT_EQ(csv.marks[1], markLine("T2", 10, text(Var::W_Consistency_T2)));
}

TEST_F(RunRecords, ARecordClosesWhenTheCurvePassesTheRightEdge)
{
    form.trackBar(7).setPosition(
        90);  // the last second a time control can take, still in the image
    play({{1, 1}});
    while (form.PlotX() < Image1Width)
        play({{1, 1}});
    recorder->waitIdle();
    EXPECT_TRUE(namesIn(runs).empty());
    while (form.PlotX() <= Image1Width)
        play({{1, 1}});
    recorder->waitIdle();
    // Closed at the point that passed the edge, without waiting for a next run or shutdown.
    ASSERT_EQ(namesIn(runs), (std::vector<std::string>{stem(0, 1) + ".csv", stem(0, 1) + ".png"}));
    Csv csv = parseCsv(csvOf(0, 1));
    EXPECT_EQ(csv.points.size(), std::size_t(PointsToTheEdge));
    EXPECT_EQ(csv.points, seen[0]);
    EXPECT_EQ(csv.points.back().seconds, 96);
    EXPECT_EQ(csv.marks[2], markLine("T3", 90, text(Var::W_Consistency_T3)));
    EXPECT_EQ(csv.marks[1], "T2,,,");

    // Ticks go on, the curve does not; the end signal comes at 98 s and is added to the record.
    const std::string before = csvOf(0, 1);
    play({{2 * TicksPerSecond, 1}});
    recorder->waitIdle();
    EXPECT_EQ(csvOf(0, 1), before);
    play({{1, 128}});
    recorder->waitIdle();
    csv = parseCsv(csvOf(0, 1));
    EXPECT_EQ(csv.points.size(), std::size_t(PointsToTheEdge));
    ASSERT_GE(form.ElapsedSeconds, 98);
    EXPECT_EQ(csv.marks[1], markLine("T2", form.ElapsedSeconds, text(Var::W_Consistency_T2)));
    // The image is the graph at the edge: the end line of 98 s stands beyond its right edge.
    EXPECT_TRUE(readPng(runs + stem(0, 1) + ".png").pixels == form.Image1.pixels());

    // Shutdown adds nothing, and the next run is a record of its own.
    recorder->shutdown(form);
    EXPECT_EQ(namesIn(runs).size(), 2u);
}

// After the edge close the operator moves a bar: the graph is redrawn for the setting (its level
// line, none of the run's lines) and a new curve starts. The late end mark goes into the CSV; the
// PNG stays the graph of the edge close, also when the disk was full at the edge and the record
// is first written with the late mark.
TEST_F(RunRecords, ALateMarkAfterASettingRedrawKeepsTheRunsPicture)
{
    struct Case {
        const char* why;
        bool fullAtTheEdge;
    };
    const Case cases[] = {
        {"written at the edge, the late mark rewrites the CSV", false},
        {"the disk full at the edge, the late mark writes both", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all(runs);
        form = FormState();
        useRecorder(runs, 1000);
        wallClock = FirstStart - seconds{100};
        seen.clear();
        createLogFile();
        form.trackBar(6).setPosition(30);
        form.trackBar(7).setPosition(60);
        setMixer(true);

        play({{1, 0}, {1, 1}});
        while (form.PlotX() < Image1Width)
            play({{1, 1}});
        std::vector<Color> atTheEdge;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fullAtTheEdge)
                limit = std::make_unique<FileSizeLimit>(100);
            play({{PlotTicksPerPoint, 1}});
            recorder->waitIdle();
            ASSERT_GT(form.PlotX(), Image1Width);
            atTheEdge = form.Image1.pixels();
        }
        EXPECT_EQ(namesIn(runs).size(), c.fullAtTheEdge ? 0u : 2u);

        form.trackBar(1).setPosition(30);
        TrackBar1Change(form, 1);
        play({{2 * TicksPerSecond, 1}, {1, 128}});
        ASSERT_FALSE(form.Image1.pixels() == atTheEdge) << "the move did not redraw the graph";
        recorder->waitIdle();

        ASSERT_EQ(namesIn(runs),
                  (std::vector<std::string>{stem(0, 1) + ".csv", stem(0, 1) + ".png"}));
        // The points up to the edge, none of the new curve's.
        const Csv csv = parseCsv(csvOf(0, 1));
        ASSERT_GT(seen[0].size(), std::size_t(PointsToTheEdge));
        seen[0].resize(PointsToTheEdge);
        EXPECT_EQ(csv.points, seen[0]);
        EXPECT_EQ(csv.marks[1], markLine("T2", form.ElapsedSeconds, text(Var::W_Consistency_T2)));
        EXPECT_TRUE(readPng(runs + stem(0, 1) + ".png").pixels == atTheEdge);
    }
}

TEST_F(RunRecords, OnlyTheNewestAreKept)
{
    struct Case {
        const char* why;
        int existing;
        std::int32_t keep;
        int runs;
    };
    const Case cases[] = {
        {"a small count", 5, 3, 2},
        {"a full folder of a thousand", 1000, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all(runs);
        std::filesystem::create_directories(runs);
        std::vector<std::string> old;
        for (int i = 0; i < c.existing; ++i) {
            old.push_back(recordBaseStem(utcMs(FirstStart - hours{24} + seconds{i}), 2));
            writeFile(runs + old.back() + ".csv", "c");
            writeFile(runs + old.back() + ".png", "p");
        }
        writeFile(runs + "readme.txt", "kept");
        useRecorder(runs, c.keep);
        wallClock = FirstStart - seconds{100};
        for (int r = 0; r < c.runs; ++r)
            play({{1, 0}, {1, 2}, {10, 2}});
        recorder->shutdown(form);

        std::vector<std::string> want = {"readme.txt"};
        const int oldKept = c.keep - c.runs;
        for (int i = c.existing - oldKept; i < c.existing; ++i) {
            want.push_back(old[std::size_t(i)] + ".csv");
            want.push_back(old[std::size_t(i)] + ".png");
        }
        for (int r = 0; r < c.runs; ++r) {
            want.push_back(stem(r, 2) + ".csv");
            want.push_back(stem(r, 2) + ".png");
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(namesIn(runs), want);
    }
}

TEST_F(RunRecords, KeepZeroRecordsNothing)
{
    useRecorder(runs, 0);
    play({{1, 2}, {3 * TicksPerSecond, 2}, {1, 0}, {1, 3}, {10, 3}});
    recorder->shutdown(form);
    EXPECT_FALSE(std::filesystem::exists(runs));
    EXPECT_TRUE(recorder->current().points.empty());
}

// The log and the status work file live in the data directory and are not made again when it is
// removed while the program runs; a record must not bring it back either.
TEST_F(RunRecords, ARemovedDataDirectoryStaysAway)
{
    std::filesystem::remove_all(dir.path() + "/data");
    play({{1, 2}, {10, 2}, {1, 0}, {1, 3}});
    recorder->shutdown(form);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/data"));
}

TEST_F(RunRecords, TwoRecordsInOneMillisecondGetTwoNames)
{
    play({{1, 2}, {10, 2}, {1, 0}});
    wallClock -= seconds{100};  // the next run starts at the same instant: told apart by class
    play({{1, 3}, {10, 3}, {1, 0}});
    wallClock -= seconds{100};  // and again, with the same class: the suffix
    play({{1, 3}, {10, 3}});
    recorder->shutdown(form);
    const std::string class2 = recordBaseStem(utcMs(FirstStart), 2);
    const std::string class3 = recordBaseStem(utcMs(FirstStart), 3);
    EXPECT_EQ(namesIn(runs),
              (std::vector<std::string>{class2 + ".csv", class2 + ".png", class3 + "-2.csv",
                                        class3 + "-2.png", class3 + ".csv", class3 + ".png"}));
    EXPECT_EQ(parseCsv(readFile(runs + class3 + "-2.csv")).points, seen[2]);
}

TEST_F(RunRecords, ARecordThatCannotBeWrittenIsLoggedAndLeavesNothingHalf)
{
    enum class Spoil { ParentIsAFile, RunsIsAFile, ImageTooLarge, CsvTooLarge };
    struct Case {
        const char* why;
        Spoil spoil;
    };
    const Case cases[] = {
        {"data is a file, not a folder", Spoil::ParentIsAFile},
        {"runs is a file, not a folder", Spoil::RunsIsAFile},
        {"the disk takes less than the image", Spoil::ImageTooLarge},
        {"the disk takes the image, not the CSV", Spoil::CsvTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir here;
        std::string target = here.path() + "/data/runs/";
        std::filesystem::create_directories(here.path() + "/data");
        if (c.spoil == Spoil::ParentIsAFile) {
            std::filesystem::remove_all(here.path() + "/data");
            writeFile(here.path() + "/data", "not a folder");
        }
        if (c.spoil == Spoil::RunsIsAFile)
            writeFile(here.path() + "/data/runs", "not a folder");
        runs = target;
        useRecorder(target, 1000);
        createLogFile();
        wallClock = FirstStart - seconds{100};
        seen.clear();

        // A run long enough that its CSV is larger than its image; the disk holds its writes
        // back until the fault is in place.
        gate.reset();
        holdTheDisk();
        play({{1, 0}, {1, 2}, {40 * TicksPerSecond, 2}, {1, 128}});
        const std::string plantT2 = text(Var::W_Consistency_T2);
        const std::string scratch = here.path() + "/scratch.png";
        ASSERT_TRUE(form.Image1.savePng(scratch));
        // Room for the few points the close adds to the image.
        const auto pngSize = std::filesystem::file_size(scratch) + 64;
        std::filesystem::remove(scratch);
        ASSERT_LT(pngSize, runCsv(recorder->current()).size());

        std::string failing = target;
        std::string reason = std::make_error_code(folderThroughAFile()).message();
        if (c.spoil == Spoil::RunsIsAFile)
            reason = std::make_error_code(std::errc::file_exists).message();
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.spoil == Spoil::ImageTooLarge) {
                limit = std::make_unique<FileSizeLimit>(pngSize / 2);
                failing = target + stem(0, 2) + ".png";
                reason = std::make_error_code(FileSizeLimit::error()).message();
            } else if (c.spoil == Spoil::CsvTooLarge) {
                limit = std::make_unique<FileSizeLimit>(pngSize);
                failing = target + stem(0, 2) + ".csv";
                reason = std::make_error_code(FileSizeLimit::error()).message();
            }
            // The end mark writes the record, the next run start closes it: each write fails.
            gate.release();
            recorder->waitIdle();
            EXPECT_EQ(faultLines().size(), 1u) << "the end mark's write";
            play({{1, 0}, {1, 3}});
            recorder->waitIdle();
        }
        const std::string line = "# Run record not written " + failing + ": " + reason;
        EXPECT_EQ(faultLines(), (std::vector<std::string>{line, line}));
        // Nothing half: no temporary, no image without its CSV.
        EXPECT_TRUE(namesIn(target).empty()) << joined(namesIn(target));

        // The program goes on: the run's marks reach the plant, the next record is written when
        // its folder takes it.
        play({{3 * TicksPerSecond, 3}, {1, 128}});
        EXPECT_NE(text(Var::W_Consistency_T2), plantT2);
        markLine("T1", 2, text(Var::W_Consistency_T1));
        recorder->shutdown(form);
        if (c.spoil == Spoil::ImageTooLarge || c.spoil == Spoil::CsvTooLarge) {
            EXPECT_EQ(namesIn(target),
                      (std::vector<std::string>{stem(1, 3) + ".csv", stem(1, 3) + ".png"}));
            EXPECT_EQ(faultLines().size(), 2u);
        } else {
            EXPECT_EQ(faultLines().size(), 4u) << "the end mark's write and the close's";
        }
    }
}

// The disk does not answer while runs close, at the edge too, and a late mark comes: every tick
// returns without waiting for it, and nothing is on disk yet. Once the disk answers, the records
// are written in the order they closed (the second of two runs that started in one millisecond
// gets the "-2" name), the late mark's CSV last; shutdown, or the recorder's end, returns only
// when everything handed over is on disk.
TEST_F(RunRecords, ClosesOnADiskThatDoesNotAnswerLeaveTheTickAndAreWrittenAtTheEnd)
{
    for (const bool atShutdown : {true, false}) {
        SCOPED_TRACE(atShutdown ? "shutdown" : "the recorder's end");
        TempDir here;
        runs = here.path() + "/runs/";
        useRecorder(runs, 1000);
        wallClock = FirstStart - seconds{100};
        gate.reset();
        holdTheDisk();
        std::vector<std::string> toldStems;
        recorder->setRecordClosed(
            [&](const MeasurementRun& r, bool) { toldStems.push_back(r.recordStem); });

        play({{1, 0}, {1, 3}, {10, 3}, {1, 0}});
        wallClock -= seconds{100};  // the next run starts at the same instant, with the same class
        play({{1, 3}, {10, 3}, {1, 0}, {1, 2}});
        while (form.PlotX() <= Image1Width)
            play({{1, 2}});
        play({{1, 128}});
        const MeasurementRun lastRun = recorder->current();
        ASSERT_TRUE(lastRun.marks[1].taken) << "no late end mark";
        EXPECT_TRUE(namesIn(runs).empty()) << "written while the disk held";
        EXPECT_TRUE(toldStems.empty());

        const std::string class3 = recordBaseStem(utcMs(FirstStart), 3);
        const std::string class2 = stem(1, 2);
        gate.release();
        if (atShutdown)
            recorder->shutdown(form);
        else
            recorder.reset();
        form.Runs = nullptr;
        EXPECT_FALSE(gate.timedOut()) << "a tick waited for the disk";
        std::vector<std::string> want = {class2 + ".csv",   class2 + ".png", class3 + "-2.csv",
                                         class3 + "-2.png", class3 + ".csv", class3 + ".png"};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(namesIn(runs), want);
        EXPECT_EQ(toldStems, (std::vector<std::string>{class3, class3 + "-2", class2, class2}));
        EXPECT_EQ(parseCsv(readFile(runs + class3 + "-2.csv")).points, seen[1]);
        EXPECT_EQ(parseCsv(readFile(runs + class2 + ".csv")).marks[1],
                  markLine("T2", lastRun.marks[1].seconds, text(Var::W_Consistency_T2)));
        seen.clear();
    }
}

// A disk so slow that the records pile up: the tick goes on, the records beyond the ones that
// may wait are logged and dropped (the history hears nothing of them), and the ones that waited
// are written once the disk answers.
TEST_F(RunRecords, RecordsBeyondTheOnesThatMayWaitAreDroppedAndLogged)
{
    holdTheDisk();
    std::size_t told = 0;
    recorder->setRecordClosed([&](const MeasurementRun&, bool) { ++told; });
    const int closes = int(RecordWriter::MaxWaiting) + 2;
    for (int r = 0; r <= closes; ++r)
        play({{1, 0}, {1, 2}, {10, 2}});
    EXPECT_TRUE(namesIn(runs).empty());
    const int firstDropped = int(RecordWriter::MaxWaiting);
    auto droppedLine = [&](int run) {
        return "# Run record not written " + runs + stem(run, 2) + ": " +
            std::to_string(RecordWriter::MaxWaiting) + " records wait for the disk";
    };
    EXPECT_EQ(faultLines(),
              (std::vector<std::string>{droppedLine(firstDropped), droppedLine(firstDropped + 1)}));

    gate.release();
    recorder->waitIdle();
    recorder->shutdown(form);
    EXPECT_FALSE(gate.timedOut());
    // The ones that waited, and the run open at shutdown.
    EXPECT_EQ(namesIn(runs).size(), 2 * (RecordWriter::MaxWaiting + 1));
    EXPECT_EQ(told, RecordWriter::MaxWaiting + 1);
    for (int r = 0; r < firstDropped; ++r)
        EXPECT_TRUE(std::filesystem::exists(runs + stem(r, 2) + ".csv")) << r;
    EXPECT_FALSE(std::filesystem::exists(runs + stem(firstDropped, 2) + ".csv"));
    EXPECT_TRUE(std::filesystem::exists(runs + stem(closes, 2) + ".csv"));
}

}  // namespace
}  // namespace konsivo
