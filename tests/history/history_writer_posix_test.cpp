// The history writer under faults that only a POSIX system gives: a file size limit (as a full
// disk) and a database file deleted while the writer holds it open.

#include "history/history_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "history_writer_fixture.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using namespace std::chrono;
using konsivo::test::FileSizeLimit;
using konsivo::test::Now;
using konsivo::test::recordAt;
using konsivo::test::RecordsFolder;
using konsivo::test::Reports;
using konsivo::test::stemsIn;
using konsivo::test::TempDir;

// A fault is told when it begins and when writing works again, each time: a second full disk
// after the first is a line of its own, not a silence.
TEST(HistoryWriter, EachFaultIsToldWhenItBeginsAndWhenWritingWorksAgain)
{
    TempDir dir;
    Reports reports;
    // Not there yet: the database cannot be made.
    const std::string path = dir.file("data/history.sqlite");
    HistoryWriter writer(path, 400, [&](const std::string& l) { reports.add(l); });
    for (int i = 0; i < 3; ++i)
        writer.recordClosed(recordAt(Now + minutes{i}, 1), true);
    writer.waitIdle();
    ASSERT_EQ(reports.taken().size(), 1u);
    EXPECT_EQ(reports.taken()[0].rfind("# History database not writable " + path + ": ", 0), 0u)
        << reports.taken()[0];

    std::filesystem::create_directory(dir.file("data"));
    writer.recordClosed(recordAt(Now + minutes{10}, 2), true);
    writer.waitIdle();
    ASSERT_EQ(reports.taken().size(), 2u);
    EXPECT_EQ(reports.taken()[1], "History database " + path + " written again");

    // The disk full again (no write beyond a kilobyte), twice: one line.
    {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.set());
        for (int i = 0; i < 2; ++i)
            writer.recordClosed(recordAt(Now + minutes{20 + i}, 3), true);
        writer.waitIdle();
    }
    ASSERT_EQ(reports.taken().size(), 3u);
    EXPECT_EQ(reports.taken()[2].rfind("# History database not writable " + path + ": ", 0), 0u)
        << reports.taken()[2];
    writer.recordClosed(recordAt(Now + minutes{30}, 4), true);
    writer.waitIdle();
    ASSERT_EQ(reports.taken().size(), 4u);
    EXPECT_EQ(reports.taken()[3], "History database " + path + " written again");
    HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
    EXPECT_EQ(reader.runCount(), 2);
}

// Deleted with its side files while the writer has it open: the writer would go on writing into
// the unlinked file and lose every run. It notices before the next write, makes a new file from
// the records kept, and gives no id the lost file gave.
TEST(HistoryWriter, ADeletedFileIsNoticedAndMadeAnewWithIdsNotGivenBefore)
{
    TempDir dir;
    RecordsFolder records(dir);
    Reports reports;
    const std::string path = dir.file("data/history.sqlite");
    HistoryWriter writer(
        path, 400, [&](const std::string& l) { reports.add(l); }, [] { return Now + hours{1}; });
    writer.setRecordsDirectory(records.path);
    const MeasurementRun first = records.add(Now, 1);
    const MeasurementRun second = records.add(Now + minutes{1}, 2);
    writer.recordClosed(first, true);
    writer.recordClosed(second, true);
    writer.waitIdle();
    std::vector<std::int64_t> oldIds;
    {
        HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
        for (const MeasurementRun& r : reader.runs({}))
            oldIds.push_back(r.id);
    }
    ASSERT_EQ(oldIds.size(), 2u);
    for (const char* side : {"", "-wal", "-shm"})
        std::filesystem::remove(path + side);

    const MeasurementRun third = records.add(Now + minutes{2}, 3);
    writer.recordClosed(third, true);
    writer.waitIdle();
    ASSERT_TRUE(std::filesystem::exists(path)) << "the run went into the deleted file";
    EXPECT_EQ(stemsIn(path),
              (std::vector<std::string>{first.recordStem, second.recordStem, third.recordStem}));
    HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
    for (const MeasurementRun& r : reader.runs({})) {
        EXPECT_EQ(std::count(oldIds.begin(), oldIds.end(), r.id), 0) << "id " << r.id << " again";
        EXPECT_GE(r.id, utcMs(Now + hours{1}));
    }
    const std::vector<std::string> lines = reports.taken();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "# History database gone " + path +
                  ": the file open is no longer at that path; a new one is made");
    EXPECT_EQ(lines[1],
              "History database " + path + " made anew with the 2 runs of " + records.path);
}

}  // namespace
}  // namespace konsivo
