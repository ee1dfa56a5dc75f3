// The backlog in a real history database: what a row becomes in a run message, oldest first, and
// a run changed by a late mark after it was sent stays waiting when the broker acknowledges the
// old form.

#include "publish/history_backlog.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace konsivo {
namespace {

using konsivo::test::TempDir;

// Rows built by one helper go through a HistoryStore into a database file in a temporary directory
// that each test has to itself, and a HistoryBacklog on the same path reads them back as
// PublishRun values. The store stays open while the backlog reads and marks, so both work on the
// file at once. A run handed to markPublished is one that unpublished returned earlier, and its
// content counts as well as its id.
RunRow rowStarting(std::int64_t startUtcMs)
{
    RunRow row;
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
    // This start is 60000 ms after the first, so start time and insertion order agree on which run
    // is the oldest.
    const std::int64_t second = writer.insertRun(rowStarting(1798207260000));

    HistoryBacklog backlog(path);
    const std::vector<PublishRun> runs = backlog.unpublished(10);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].historyId, first);
    EXPECT_EQ(runs[1].historyId, second);
    const PublishRun& r = runs[0];
    EXPECT_EQ(r.startUtcMs, 1798207200000);
    EXPECT_EQ(r.endUtcMs, 1798207232000);
    EXPECT_EQ(r.degree, 3);
    EXPECT_EQ(r.level, 70);
    // The stored code is 7 characters padded with 57 zero bytes to 64; the padding must not reach
    // the message.
    EXPECT_EQ(r.orderCode, "ORDER-9");
    // Each of the 64 bytes becomes two hex digits, which gives 128 characters beginning 01 01.
    EXPECT_EQ(r.recipeCode.size(), 128u);
    EXPECT_EQ(r.recipeCode.substr(0, 4), "0101");
    EXPECT_EQ(r.batchState, "");
    ASSERT_EQ(r.corrections.size(), RunCorrectionRows);
    EXPECT_EQ(r.corrections[0], (HistoryCorrection{"Sand", "0.35"}));
    EXPECT_EQ(r.marks[0], (HistoryMark{true, 10, 57, "57°/10s"}));
    EXPECT_FALSE(r.marks[1].taken);
    // The curve keeps the second number of each point, so {0, 0}, {0, 12}, {1, 30} becomes 0, 12,
    // 30.
    EXPECT_EQ(r.curve, (std::vector<std::int32_t>{0, 12, 30}));
    EXPECT_EQ(backlog.unpublished(1).size(), 1u);

    backlog.markPublished(runs[0]);
    const std::vector<PublishRun> left = backlog.unpublished(10);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].historyId, second);
}

TEST(HistoryBacklog, ALateMarkAfterTheSendKeepsTheRunWaiting)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    HistoryStore writer(path, HistoryStore::Mode::ReadWrite);
    RunRow row = rowStarting(1798207200000);
    const std::int64_t id = writer.insertRun(row);
    HistoryBacklog backlog(path);
    // This copy is taken before the update, so its marks[1] is still untaken and it no longer
    // equals the stored row afterwards.
    const PublishRun sent = backlog.unpublished(1).at(0);

    row.marks[1] = {true, 100, 85, "85°/100s"};
    writer.updateRun(id, row);
    backlog.markPublished(sent);  // the broker acknowledged the form without the mark
    const std::vector<PublishRun> waiting = backlog.unpublished(10);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].marks[1].text, "85°/100s");
    // The run read back after the update carries the new mark, so acknowledging this form does
    // clear it.
    backlog.markPublished(waiting[0]);
    EXPECT_TRUE(backlog.unpublished(10).empty());
}

}  // namespace
}  // namespace konsivo
