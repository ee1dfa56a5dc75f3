// The history database on its own: a run comes back field for field, queries select by time and
// batch, pruning goes by age, the publisher's flags, the schema's version, and the faults of a
// file that is no database, is locked or is full.

#include "history/history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include "history/curve_blob.h"
#include "platform/file_ops.h"
#include "run/batch_text.h"
#include "support/batch_blocks.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using konsivo::test::paddedBlock;
using konsivo::test::TempDir;
using konsivo::test::writeFile;

constexpr std::int64_t Day = 24 * 3600 * 1000LL;
constexpr std::int64_t Dec22 = 1797897600000LL;  // 2026-12-22 00:00 UTC

MeasurementRun sampleRun(std::int64_t start, const std::string& recipe, const std::string& order,
                         std::int32_t degree = 2)
{
    MeasurementRun r;
    r.startUtcMs = start;
    r.endUtcMs = start + 96'000;
    r.degree = degree;
    r.level = 85;
    r.timeControl1 = 10;
    r.timeControl2 = 30;
    r.orderCode = paddedBlock(order);
    r.recipeCode = paddedBlock(recipe);
    r.batchState = std::string(BatchBlockSize, '\x02');  // no text: kept as bytes
    r.batchVolume = "";  // never read
    r.corrections[0] = {"Sand", "1.05"};
    r.corrections[7] = {"Kies \xC3\xA4", "0,95"};
    r.marks[0] = {true, 10, 57, "57\xC2\xB0/10s"};
    r.marks[1] = {true, 35, 86, "86\xC2\xB0/35s"};
    for (int i = 0; i < 385; ++i)
        r.points.push_back({i / 4, 85 - 85 * 30 / (i + 30) + (i % 3 == 0 ? -1 : 0)});
    r.recordStem = "20261222-000000-000-class2";
    return r;
}

TEST(CurveBlob, PointsComeBackAndDamageIsFound)
{
    const std::vector<std::vector<RunPoint>> curves = {
        {}, {{0, 0}}, {{0, 12}, {0, -3}, {1, 2147483647}, {2, -2147483647 - 1}, {96, 0}}};
    for (const auto& c : curves)
        EXPECT_EQ(decodeCurve(encodeCurve(c)), c);
    const std::string full = encodeCurve(sampleRun(0, "", "").points);
    EXPECT_LT(full.size(), 385u * 3) << "a slow curve takes about two bytes a point";
    EXPECT_FALSE(decodeCurve(full.substr(0, full.size() - 1))) << "cut in the middle of a point";
    EXPECT_FALSE(decodeCurve(std::string(10, '\xFF'))) << "a number beyond 64 bits";
    EXPECT_FALSE(decodeCurve(std::string("\xFE\xFF\xFF\xFF\x7F\x00", 6))) << "beyond 32 bits";
}

TEST(HistoryStore, ARunComesBackFieldForFieldFromAnotherConnection)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    MeasurementRun run = sampleRun(Dec22, "C25/30", "A-1234");
    std::int64_t id = 0;
    {
        HistoryStore store(path, HistoryStore::Mode::ReadWrite);
        id = store.insertRun(run);
        EXPECT_GT(id, 0);
    }
    HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
    std::optional<MeasurementRun> back = reader.run(id);
    ASSERT_TRUE(back);
    run.id = id;
    EXPECT_EQ(*back, run);
    std::string hex;
    for (std::size_t i = 0; i < BatchBlockSize; ++i)
        hex += "02";
    EXPECT_EQ(batchText(back->batchState), hex);
    EXPECT_FALSE(reader.run(id + 1));
    EXPECT_EQ(reader.schemaVersion(), HistoryStore::SchemaVersion);

    // Readers never write.
    EXPECT_THROW(reader.markPublished(id), HistoryError);
}

TEST(HistoryStore, AFolderWithANonAsciiNameIsWrittenAndRead)
{
    // A program folder "Prüfstand": the program's paths are 8-bit texts (the system's code page on
    // Windows, where 0xFC is the ü), and the history is opened, written and read there, by the
    // writer and by a reader, with and without the writer's -wal beside the file.
    TempDir dir;
    const std::string folder = dir.file(std::string("Pr") + '\xFC' + "fstand");
    ASSERT_TRUE(createDirectories(folder));
    const std::string path = folder + "/history.sqlite";
    const MeasurementRun run = sampleRun(Dec22, "C25/30", "A-1234");
    std::int64_t id = 0;
    {
        HistoryStore store(path, HistoryStore::Mode::ReadWrite);
        id = store.insertRun(run);
        HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
        EXPECT_TRUE(reader.run(id)) << "read while the writer has it open";
    }
    EXPECT_TRUE(isRegularFile(path)) << "the file is where the path names it";
    HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
    EXPECT_TRUE(reader.run(id)) << "read after the writer closed it";
}

TEST(HistoryStore, QueriesSelectByTimeRecipeOrderAndClass)
{
    TempDir dir;
    HistoryStore store(dir.file("h.sqlite"), HistoryStore::Mode::ReadWrite);
    store.insertRun(sampleRun(Dec22 + 1000, "C25/30", "A-1", 2));
    store.insertRun(sampleRun(Dec22 - 1, "C25/30", "A-1", 2));  // the day before
    store.insertRun(sampleRun(Dec22 + 2000, "C30/37", "A-1", 3));
    store.insertRun(sampleRun(Dec22 + Day, "C25/30", "B-2", 2));  // the next day
    // A value with the SQL's own quote and wildcard is a value, nothing more.
    store.insertRun(sampleRun(Dec22 + 3000, "x' OR '1'='1", "%", 1));

    auto starts = [&](const RunFilter& f) {
        std::vector<std::int64_t> s;
        for (const MeasurementRun& r : store.runs(f))
            s.push_back(r.startUtcMs - Dec22);
        return s;
    };
    struct Case {
        const char* what;
        RunFilter filter;
        std::vector<std::int64_t> starts;
    };
    const Case cases[] = {
        {"all, oldest first", {}, {-1, 1000, 2000, 3000, Day}},
        {"one day", {Dec22, Dec22 + Day, {}, {}, {}}, {1000, 2000, 3000}},
        {"recipe", {{}, {}, "C25/30", {}, {}}, {-1, 1000, Day}},
        {"order", {{}, {}, {}, "A-1", {}}, {-1, 1000, 2000}},
        {"class", {{}, {}, {}, {}, 3}, {2000}},
        {"day and recipe and order", {Dec22, Dec22 + Day, "C25/30", "A-1", 2}, {1000}},
        {"a quote is no SQL", {{}, {}, "x' OR '1'='1", {}, {}}, {3000}},
        {"a wildcard is no pattern", {{}, {}, {}, "%", {}}, {3000}},
        {"nothing", {{}, {}, "C99", {}, {}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(starts(c.filter), c.starts) << c.what;
}

TEST(HistoryStore, PruneGoesByAgeAndIdsAreNeverReused)
{
    TempDir dir;
    HistoryStore store(dir.file("h.sqlite"), HistoryStore::Mode::ReadWrite);
    const std::int64_t old = store.insertRun(sampleRun(Dec22 - 10 * Day, "A", "1"));
    const std::int64_t kept = store.insertRun(sampleRun(Dec22, "A", "1"));
    // The result is the number of runs removed, so the same cutoff gives 0 the second time.
    EXPECT_EQ(store.pruneBefore(Dec22 - Day), 1);
    EXPECT_EQ(store.pruneBefore(Dec22 - Day), 0);
    EXPECT_FALSE(store.run(old));
    EXPECT_TRUE(store.run(kept));
    // The publisher names runs by id: a new run never takes the id of one pruned.
    store.pruneBefore(Dec22 + 1);
    // The table is empty by now. SQLite's default row ids would start again at 1 here, so this
    // holds only if the store remembers ids already used.
    EXPECT_GT(store.insertRun(sampleRun(Dec22, "A", "1")), kept);
}

TEST(HistoryStore, ThePublisherGetsTheUnpublishedOldestFirstFromItsOwnThread)
{
    TempDir dir;
    const std::string path = dir.file("h.sqlite");
    HistoryStore writer(path, HistoryStore::Mode::ReadWrite);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(writer.insertRun(sampleRun(Dec22 + i, "A", "1")));

    std::vector<std::int64_t> first;
    std::thread publisher([&] {
        HistoryStore own(path, HistoryStore::Mode::ReadWrite);
        for (const MeasurementRun& r : own.unpublishedRuns(2))
            first.push_back(r.id);
        own.markPublished(ids[0]);
        own.markPublished(ids[2]);
        own.markPublished(999999);  // pruned meanwhile: nothing to do
    });
    publisher.join();
    EXPECT_EQ(first, (std::vector<std::int64_t>{ids[0], ids[1]}));
    std::vector<std::int64_t> rest;
    for (const MeasurementRun& r : writer.unpublishedRuns(10))
        rest.push_back(r.id);
    EXPECT_EQ(rest, (std::vector<std::int64_t>{ids[1], ids[3], ids[4]}));

    // A late mark changes the run: it goes out again.
    MeasurementRun changed = *writer.run(ids[0]);
    changed.marks[2] = {true, 90, 88, "88\xC2\xB0/90s"};
    writer.updateRun(ids[0], changed);
    EXPECT_EQ(writer.unpublishedRuns(1).front().id, ids[0]);
    EXPECT_EQ(writer.run(ids[0])->marks[2].value, 88);
}

// A file the program did not make, or one of a version it does not know, is left as it is.
// A run without a level (imported from a record of format 1) has none when read back, and level 0
// stays a level. A file of version 1, which knew no such run, is read as it is and migrated when
// written: its runs keep their levels.
TEST(HistoryStore, ARunWithoutALevelHasNoneAndAVersionOneFileIsMigrated)
{
    TempDir dir;
    const std::string path = dir.file("h.sqlite");
    MeasurementRun none = sampleRun(Dec22, "C25/30", "A-1");
    none.level.reset();
    MeasurementRun zero = sampleRun(Dec22 + 1, "C25/30", "A-1");
    zero.level = 0;
    {
        HistoryStore store(path, HistoryStore::Mode::ReadWrite);
        none.id = store.insertRun(none);
        zero.id = store.insertRun(zero);
        EXPECT_EQ(store.run(none.id), none);
        EXPECT_EQ(store.run(zero.id), zero);
        EXPECT_EQ(store.schemaVersion(), HistoryStore::SchemaVersion);
    }
    // The same file as version 1 wrote it: no has_level (nor joined) column, every run with its
    // level.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE runs DROP COLUMN has_level; ALTER TABLE runs DROP COLUMN"
                           " joined; UPDATE runs SET level = 85;"
                           " PRAGMA user_version = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
        EXPECT_EQ(reader.schemaVersion(), 1) << "a reader migrates nothing";
        EXPECT_EQ(reader.run(none.id)->level, 85);
    }
    HistoryStore writer(path, HistoryStore::Mode::ReadWrite);
    EXPECT_EQ(writer.schemaVersion(), HistoryStore::SchemaVersion);
    EXPECT_EQ(writer.run(zero.id)->level, 85);
    none.id = writer.insertRun(none);
    EXPECT_FALSE(writer.run(none.id)->level);
}

// A run joined under way keeps its flag. A file of version 2 (no joined column) is read as it is,
// every run not joined, and migrated when it is written, its runs kept.
TEST(HistoryStore, AJoinedRunKeepsItsFlagAndAVersionTwoFileIsReadAndMigrated)
{
    TempDir dir;
    const std::string path = dir.file("h.sqlite");
    MeasurementRun joined = sampleRun(Dec22, "C25/30", "A-1");
    joined.joined = true;
    MeasurementRun seen = sampleRun(Dec22 + 1, "C25/30", "A-1");
    {
        HistoryStore store(path, HistoryStore::Mode::ReadWrite);
        joined.id = store.insertRun(joined);
        seen.id = store.insertRun(seen);
        EXPECT_EQ(store.run(joined.id), joined);
        EXPECT_EQ(store.run(seen.id), seen);
        seen.joined = true;
        store.updateRun(seen.id, seen);
        EXPECT_TRUE(store.run(seen.id)->joined) << "an update writes the flag too";
        seen.joined = false;
        store.updateRun(seen.id, seen);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE runs DROP COLUMN joined; PRAGMA user_version = 2",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    joined.joined = false;
    {
        HistoryStore reader(path, HistoryStore::Mode::ReadOnly);
        EXPECT_EQ(reader.schemaVersion(), 2) << "a reader migrates nothing";
        EXPECT_EQ(reader.runs({}), (std::vector<MeasurementRun>{joined, seen}));
    }
    HistoryStore writer(path, HistoryStore::Mode::ReadWrite);
    EXPECT_EQ(writer.schemaVersion(), HistoryStore::SchemaVersion);
    EXPECT_EQ(writer.runs({}), (std::vector<MeasurementRun>{joined, seen}));
    joined.joined = true;
    joined.id = writer.insertRun(joined);
    EXPECT_TRUE(writer.run(joined.id)->joined);
}

// A file the program did not make, or one of a version it does not know, is left as it is.
TEST(HistoryStore, SchemaVersionAndFilesThatAreNoHistory)
{
    TempDir dir;
    const std::string path = dir.file("h.sqlite");
    {
        // Opened only to create the file with its schema, and closed again before the plain SQLite
        // connection changes it.
        HistoryStore store(path, HistoryStore::Mode::ReadWrite);
    }
    auto setVersion = [&](int v) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(v)).c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    };
    setVersion(HistoryStore::SchemaVersion + 1);
    for (auto mode : {HistoryStore::Mode::ReadWrite, HistoryStore::Mode::ReadOnly})
        EXPECT_THROW(HistoryStore(path, mode), HistoryError);

    struct Case {
        const char* what;
        std::string content;
        HistoryFault kind;
    };
    // SQLite itself accepts a file of zero length as a new, empty database, so the store has to
    // notice the second case on its own.
    const Case cases[] = {
        {"text", "this is no database, just text that is long enough to be a header....\n",
         HistoryFault::Damaged},
        {"an empty file in read-only", "", HistoryFault::Damaged},
    };
    for (const Case& c : cases) {
        const std::string other = dir.file(std::string("other-") + c.what);
        writeFile(other, c.content);
        // Caught by hand rather than with EXPECT_THROW, because the kind of fault is compared as
        // well.
        try {
            HistoryStore store(other, HistoryStore::Mode::ReadOnly);
            ADD_FAILURE() << c.what << " opened";
        } catch (const HistoryError& e) {
            EXPECT_EQ(e.kind, c.kind) << c.what << ": " << e.message;
        }
        // Refusing is not enough: a schema written into the empty file, for example, would show
        // here.
        EXPECT_EQ(konsivo::test::readFile(other), c.content) << c.what << " was changed";
    }
    // Opening read-only must fail on a missing file without leaving a new one behind.
    EXPECT_THROW(HistoryStore(dir.file("missing.sqlite"), HistoryStore::Mode::ReadOnly),
                 HistoryError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.sqlite")));
}

// One row whose curve does not decode (a damaged blob) must not stop the others from being
// published: it is set aside once, marked in the database, and never selected again.
TEST(HistoryStore, AnUnreadableRowIsSetAsideAndTheOthersGoOn)
{
    TempDir dir;
    const std::string path = dir.file("history.sqlite");
    HistoryStore store(path, HistoryStore::Mode::ReadWrite);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(store.insertRun(sampleRun(Dec22 + i * 60'000, "C25/30", "A-1")));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string damage =
            "UPDATE runs SET points = x'ffffffff' WHERE id = " + std::to_string(ids[1]);
        EXPECT_EQ(sqlite3_exec(db, damage.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::vector<HistoryStore::SetAsideRun> aside;
    std::vector<MeasurementRun> runs = store.unpublishedRuns(10, &aside);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].id, ids[0]);
    EXPECT_EQ(runs[1].id, ids[2]);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].id, ids[1]);
    EXPECT_NE(aside[0].reason.find("curve of run " + std::to_string(ids[1])), std::string::npos);

    // Set aside for good: told once, the others still there.
    aside.clear();
    EXPECT_EQ(store.unpublishedRuns(10, &aside).size(), 2u);
    EXPECT_TRUE(aside.empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT published FROM runs WHERE id = ?", -1, &q, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(q, 1, ids[1]);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), HistoryStore::SetAside);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

TEST(HistoryStore, TextsForTheLogArePrintable)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"file is not a database", "file is not a database"},
        {std::string("malformed schema (t\x00\x01\xff)", 23),
         "malformed schema (t\\x00\\x01\\xff)"},
        {"line\r\nend\x7f", "line\\x0d\\x0aend\\x7f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printableText(c.in), c.out);
}

}  // namespace
}  // namespace konsivo
