// The backlog in a real history database: the runs as stored, what one becomes in a run message,
// oldest first, and
// a run changed by a late mark after it was sent stays waiting when the broker acknowledges the old
// form.

#include "publish/history_backlog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "history/history_writer.h"
#include "publish/messages.h"
#include "run/utc_time.h"
#include "support/json_read.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using konsivo::test::TempDir;

MeasurementRun rowStarting(std::int64_t startUtcMs)
{
    MeasurementRun row;
    row.startUtcMs = startUtcMs;
    row.endUtcMs = startUtcMs + 32000;
    row.degree = 3;
    row.level = 70;
    row.timeControl1 = 10;
    row.timeControl2 = 20;
    row.orderCode = std::string("ORDER-9") + std::string(64 - 7, '\0');
    row.recipeCode = std::string(64, '\x01');  // no text: shown as hex
    row.corrections[0] = {"Sand", "0.35"};
    row.marks[0] = {true, 10, 57, "57°/10s"};
    row.points = {{0, 0}, {0, 12}, {1, 30}};
    return row;
}

TEST(HistoryBacklog, RunsComeOldestFirstAsTheirMessagesCarryThem)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    HistoryStore writer(path, HistoryStore::Mode::ReadWrite);
    const std::int64_t first = writer.insertRun(rowStarting(1798207200000));
    const std::int64_t second = writer.insertRun(rowStarting(1798207260000));

    HistoryBacklog backlog(path);
    const std::vector<MeasurementRun> runs = backlog.unpublished(10);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].id, first);
    EXPECT_EQ(runs[1].id, second);
    MeasurementRun stored = rowStarting(1798207200000);
    stored.id = first;
    EXPECT_EQ(runs[0], stored) << "the run as it was stored";

    const test::Json r = test::jsonOf(runMessage(runs[0]));
    EXPECT_EQ(r["historyId"].toInt(), first);
    EXPECT_EQ(r["start"].text(), "2026-12-25T14:00:00.000Z");
    EXPECT_EQ(r["end"].text(), "2026-12-25T14:00:32.000Z");
    EXPECT_EQ(r["class"].toInt(), 3);
    EXPECT_EQ(r["level"].toInt(), 70);
    EXPECT_EQ(r["orderCode"].text(), "ORDER-9");
    EXPECT_EQ(r["recipeCode"].text().size(), 128u);
    EXPECT_EQ(r["recipeCode"].text().substr(0, 4), "0101");
    EXPECT_EQ(r["batchState"].text(), "");
    const test::Json& corrections = r["corrections"];
    ASSERT_EQ(corrections.size(), RunCorrectionRows);
    EXPECT_EQ(corrections[0]["name"].text(), "Sand");
    EXPECT_EQ(corrections[0]["factor"].text(), "0.35");
    const test::Json& t1 = r["marks"]["timeMark1"];
    EXPECT_EQ(t1["text"].text(), "57°/10s");
    EXPECT_EQ(t1["seconds"].toInt(), 10);
    EXPECT_EQ(t1["value"].toInt(), 57);
    EXPECT_TRUE(r["marks"]["endMark"].isNull());
    const test::Json& points = r["points"];
    ASSERT_EQ(points.size(), 3u);
    const std::int64_t expected[3][2] = {{0, 0}, {0, 12}, {1, 30}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i].size(), 2u);
        EXPECT_EQ(points[i][0].toInt(), expected[i][0]);
        EXPECT_EQ(points[i][1].toInt(), expected[i][1]);
    }
    EXPECT_EQ(backlog.unpublished(1).size(), 1u);

    backlog.markPublished(runs[0]);
    const std::vector<MeasurementRun> left = backlog.unpublished(10);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, second);
}

TEST(HistoryBacklog, ALateMarkAfterTheSendKeepsTheRunWaiting)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    HistoryStore writer(path, HistoryStore::Mode::ReadWrite);
    MeasurementRun row = rowStarting(1798207200000);
    const std::int64_t id = writer.insertRun(row);
    HistoryBacklog backlog(path);
    const MeasurementRun sent = backlog.unpublished(1).at(0);

    row.marks[1] = {true, 100, 85, "85°/100s"};
    writer.updateRun(id, row);
    backlog.markPublished(sent);  // the broker acknowledged the form without the mark
    const std::vector<MeasurementRun> waiting = backlog.unpublished(10);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].marks[1].text, "85°/100s");
    backlog.markPublished(waiting[0]);
    EXPECT_TRUE(backlog.unpublished(10).empty());
}

// A row whose curve does not decode made every look at the backlog fail: no later run was ever
// sent, across restarts. It is set aside with one note, and the others come.
TEST(HistoryBacklog, AnUnreadableRunIsSetAsideWithOneNoteAndTheOthersCome)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    HistoryStore writer(path, HistoryStore::Mode::ReadWrite);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(writer.insertRun(rowStarting(1798207200000 + i * 60000)));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string damage =
        "UPDATE runs SET points = x'80' WHERE id = " + std::to_string(ids[0]);
    ASSERT_EQ(sqlite3_exec(db, damage.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    HistoryBacklog backlog(path);
    for (int look = 0; look < 2; ++look) {
        SCOPED_TRACE(look);
        const std::vector<MeasurementRun> runs = backlog.unpublished(4);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].id, ids[1]);
        EXPECT_EQ(runs[1].id, ids[2]);
        const std::vector<std::string> notes = backlog.takeNotes();
        if (look == 0) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].rfind(
                          "run " + std::to_string(ids[0]) + " of " + path + " cannot be read (", 0),
                      0u)
                << notes[0];
            EXPECT_NE(notes[0].find("); set aside, the other runs go on"), std::string::npos);
        } else {
            EXPECT_TRUE(notes.empty()) << "told once";
        }
    }
}

// The publisher looks at the backlog from its start, before the first run and while the history's
// file is gone: a file that is not there is no runs, and the backlog does not make it. Were it to,
// the history's writer would find a file there, and its runs would be given ids from 1 again and
// not be filled in from the records.
TEST(HistoryBacklog, AMissingFileIsNoRunsAndIsLeftForTheWriterToMake)
{
    using namespace std::chrono;
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    const system_clock::time_point now = sys_days{year{2026} / 12 / 22} + hours{14};
    HistoryBacklog backlog(path);
    EXPECT_TRUE(backlog.unpublished(4).empty());
    backlog.markPublished(rowStarting(utcMs(now)));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the backlog made the file";

    std::vector<std::string> lines;
    HistoryWriter writer(
        path, 400, [&](const std::string& l) { lines.push_back(l); }, [&] { return now; });
    writer.recordClosed(rowStarting(utcMs(now)), true);
    writer.waitIdle();
    std::vector<MeasurementRun> runs = backlog.unpublished(4);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, utcMs(now)) << "a new file's ids begin at its making";
    const std::int64_t first = runs[0].id;

#ifndef _WIN32
    // Deleted under both (Windows deletes no open file): the backlog, looking first, leaves the
    // path alone; the writer notices at its next write and makes the new file.
    for (const char* side : {"", "-wal", "-shm"})
        std::filesystem::remove(path + side);
    EXPECT_TRUE(backlog.unpublished(4).empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    writer.recordClosed(rowStarting(utcMs(now) + 60000), true);
    writer.waitIdle();
    runs = backlog.unpublished(4);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GT(runs[0].id, first);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("# History database gone " + path, 0), 0u) << lines[0];
#else
    (void)first;
    (void)lines;
#endif
}

}  // namespace
}  // namespace konsivo
