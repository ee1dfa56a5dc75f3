// A history path that holds some other program's SQLite database: the writer's open refuses it
// and leaves the file byte for byte as it was, journal mode and all; nothing of ours goes in.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "history/history_store.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using konsivo::test::readFile;
using konsivo::test::TempDir;

void makeDatabase(const std::string& path, const std::string& script)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(HistoryStore, AnotherProgramsDatabaseIsRefusedAndLeftAsItWas)
{
    struct Case {
        const char* what;
        std::string script;
    };
    const std::string orders = "CREATE TABLE orders (id INTEGER PRIMARY KEY, code TEXT);"
                               "INSERT INTO orders (code) VALUES ('A-1'), ('A-2');";
    const Case cases[] = {
        {"a database of version 0 with a table", orders},
        {"one with a table called runs",
         "CREATE TABLE runs (x BLOB); INSERT INTO runs VALUES (1);"},
        {"one of a version of its own above ours", orders + "PRAGMA user_version = 7;"},
        {"one in a journal mode of its own", orders + "PRAGMA journal_mode = TRUNCATE;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("history.sqlite");
        makeDatabase(path, c.script);
        const std::string before = readFile(path);
        ASSERT_FALSE(before.empty());
        EXPECT_THROW(HistoryStore(path, HistoryStore::Mode::ReadWrite), HistoryError);
        EXPECT_TRUE(readFile(path) == before) << "the file was changed";
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

}  // namespace
}  // namespace konsivo
