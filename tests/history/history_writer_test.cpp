// The history writer: runs reach the database off the caller's thread, a late mark updates its
// run, the prune runs at the first write and then at most once an hour; a fault is told when it
// begins and when writing works again, a file deleted under the writer or damaged is made anew
// from the run records.

#include "history/history_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "history_writer_fixture.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using namespace std::chrono;
using konsivo::test::Now;
using konsivo::test::recordAt;
using konsivo::test::RecordsFolder;
using konsivo::test::Reports;
using konsivo::test::stemsIn;
using konsivo::test::TempDir;
using konsivo::test::writeFile;

MeasurementRun withStem(MeasurementRun r, const std::string& stem)
{
    r.recordStem = stem;
    return r;
}

TEST(HistoryWriter, RunsAndLateMarksReachTheDatabaseAndOldRunsGo)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    {
        // A run 11 days old, from before the keeping was shortened.
        HistoryStore store(path, HistoryStore::Mode::ReadWrite);
        store.insertRun(recordAt(Now - days{11}, 1));
    }
    Reports reports;
    HistoryWriter writer(
        path, 10, [&](const std::string& l) { reports.add(l); }, [] { return Now; });
    MeasurementRun r = recordAt(Now, 2);
    writer.recordClosed(withStem(r, "stem-a"), true);
    r.marks[1] = {true, 100, 90, "90\xC2\xB0/100s"};
    writer.recordClosed(withStem(r, "stem-a"), false);
    writer.recordClosed(recordAt(Now + minutes{2}, 3), true);
    writer.waitIdle();

    HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
    const std::vector<MeasurementRun> rows = reader.runs({});
    ASSERT_EQ(rows.size(), 2u) << "the old run pruned, the late mark no new row";
    EXPECT_EQ(rows[0].degree, 2);
    EXPECT_EQ(rows[0].recordStem, "stem-a");
    EXPECT_EQ(rows[0].marks[1].text, "90\xC2\xB0/100s");
    EXPECT_EQ(rows[1].degree, 3);
    EXPECT_TRUE(reports.taken().empty());
}

TEST(HistoryWriter, DaysZeroWritesNothing)
{
    TempDir dir;
    HistoryWriter writer(dir.file("history.sqlite"), 0, {});
    writer.recordClosed(recordAt(Now, 2), true);
    writer.waitIdle();
    EXPECT_FALSE(std::filesystem::exists(dir.file("history.sqlite")));
}

// The prune's hour is the writer's own: runs closed within it prune nothing more, even when the
// cutoff would now take them.
TEST(HistoryWriter, ThePruneRunsAtMostOnceAnHour)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    system_clock::time_point wall = Now;
    std::mutex m;
    HistoryWriter writer(path, 1, {}, [&] {
        std::lock_guard lock(m);
        return wall;
    });
    writer.recordClosed(recordAt(Now - hours{1}, 1), true);
    writer.waitIdle();
    {
        std::lock_guard lock(m);
        wall = Now + days{2};  // a clock set forward: the run is now far too old
    }
    writer.recordClosed(recordAt(Now + days{2}, 2), true);
    writer.waitIdle();
    HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
    EXPECT_EQ(reader.runCount(), 2) << "a second prune within the hour";
}

// A damaged file (here: no database at all) would drop every later run for good. It is moved
// aside under a name with the time, and a new one is made from the records kept; the run being
// written goes into it once.
TEST(HistoryWriter, ADamagedFileIsMovedAsideAndMadeAnewFromTheRecords)
{
    TempDir dir;
    RecordsFolder records(dir);
    const MeasurementRun kept1 = records.add(Now - hours{2}, 1);
    const MeasurementRun kept2 = records.add(Now - hours{1}, 2);
    writeFile(records.path + "20261222-110000-000-class1.csv", "kind,seconds\nnot a record\n");
    const std::string path = dir.file("data/history.sqlite");
    const std::string damage = std::string(4096, 'x');
    writeFile(path, damage);
    Reports reports;
    HistoryWriter writer(
        path, 400, [&](const std::string& l) { reports.add(l); }, [] { return Now; });
    writer.setRecordsDirectory(records.path);
    const MeasurementRun now = records.add(Now, 3);
    writer.recordClosed(now, true);
    writer.waitIdle();

    const std::string aside = path + ".damaged-20261222-140000";
    EXPECT_EQ(test::readFile(aside), damage) << "the damaged file is kept, moved aside";
    EXPECT_EQ(stemsIn(path),
              (std::vector<std::string>{kept1.recordStem, kept2.recordStem, now.recordStem}));
    const std::vector<std::string> lines = reports.taken();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("# History database damaged " + path + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("; moved aside as " + aside), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1],
              "History database " + path + " made anew with the 2 runs of " + records.path +
                  " (1 records could not be read)");

    // The next run goes on in the new file, without a word.
    writer.recordClosed(records.add(Now + minutes{1}, 4), true);
    writer.waitIdle();
    EXPECT_EQ(stemsIn(path).size(), 4u);
    EXPECT_EQ(reports.taken().size(), 2u);
}

// The days to keep are days: a run a day or more younger than the limit stays, one a minute past
// it goes, whatever number of hours the same figure would make.
TEST(HistoryWriter, ThePruneKeepsTheConfiguredDays)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    struct Case {
        system_clock::duration age;
        std::int32_t degree;
        bool kept;
    };
    const Case cases[] = {
        {hours{11}, 1, true},  // older than 10 hours, far within 10 days
        {days{9}, 2, true},
        {days{10} - minutes{1}, 3, true},  // just within the limit
        {days{10} + minutes{1}, 4, false},  // just past it
        {days{30}, 5, false},
    };
    {
        HistoryStore store(path, HistoryStore::Mode::ReadWrite);
        for (const Case& c : cases)
            store.insertRun(recordAt(Now - c.age, c.degree));
    }
    const HistoryWriter::Report noReport = [](const std::string&) {};
    const HistoryWriter::WallClock clock = [] { return Now; };
    HistoryWriter writer(path, 10, noReport, clock);
    writer.recordClosed(recordAt(Now, 6), true);
    writer.waitIdle();

    std::set<std::int32_t> left;
    for (const MeasurementRun& row : HistoryStore(path, HistoryStore::Mode::ReadOnly).runs({}))
        left.insert(row.degree);
    std::set<std::int32_t> wanted{6};
    for (const Case& c : cases)
        if (c.kept)
            wanted.insert(c.degree);
    EXPECT_EQ(left, wanted);
}

// A file deleted while the program did not run is made anew at the next start: its ids, like
// those of every file the writer makes, begin at the time of its making in milliseconds, so none
// is one the deleted file gave (which reached the broker and the office as that run's id). A file
// that is there goes on with its own ids.
TEST(HistoryWriter, AFileDeletedBetweenTwoLivesGivesNoIdTheOldOneGave)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    const HistoryWriter::Report noReport = [](const std::string&) {};
    std::set<std::int64_t> given;
    const auto life = [&](system_clock::time_point at, int runs) {
        HistoryWriter writer(path, 400, noReport, [at] { return at; });
        for (int i = 0; i < runs; ++i)
            writer.recordClosed(recordAt(at + minutes{i}, 1 + i % 4), true);
        writer.waitIdle();
        std::vector<std::int64_t> ids;
        for (const MeasurementRun& r : HistoryStore(path, HistoryStore::Mode::ReadOnly).runs({}))
            ids.push_back(r.id);
        return ids;
    };
    const std::vector<std::int64_t> first = life(Now, 3);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first.front(), utcMs(Now)) << "the first file's ids begin at its making";
    given.insert(first.begin(), first.end());

    // The next start, an hour later, with the same file: its ids go on.
    const std::vector<std::int64_t> second = life(Now + hours{1}, 2);
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[3], first.back() + 1);
    given.insert(second.begin(), second.end());

    // Deleted (with its side files) while the program is not running, then two more lives.
    for (const char* side : {"", "-wal", "-shm"})
        std::filesystem::remove(path + side);
    const std::vector<std::int64_t> third = life(Now + hours{2}, 2);
    ASSERT_EQ(third.size(), 2u);
    for (const std::int64_t id : third) {
        EXPECT_EQ(given.count(id), 0u) << "id " << id << " given again";
        EXPECT_GE(id, utcMs(Now + hours{2}));
    }
}

}  // namespace
}  // namespace konsivo
