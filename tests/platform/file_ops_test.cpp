#include "platform/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/temp_dir.h"
#include "platform/unprivileged.h"

namespace konsivo {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(CopyFileOver, ReplacesTheTargetWhole)
{
    TempDir dir;
    writeFile(dir.file("k.wrk"), "[General]\r\nStatus=2\r\n");
    writeFile(dir.file("k.sta"), "[General]\r\nStatus=1\r\nand a much longer old tail\r\n");
    ASSERT_TRUE(copyFileOver(dir.file("k.wrk"), dir.file("k.sta")));
    EXPECT_EQ(readFile(dir.file("k.sta")), "[General]\r\nStatus=2\r\n");
    EXPECT_EQ(readFile(dir.file("k.wrk")), "[General]\r\nStatus=2\r\n");
}

TEST(CopyFileOver, FailsWithoutTouchingAnything)
{
    TempDir dir;
    writeFile(dir.file("k.wrk"), "[General]\r\nStatus=2\r\n");
    struct Case {
        const char* note;
        std::string source;
        std::string target;
    };
    const Case cases[] = {
        {"target directory missing", dir.file("k.wrk"), dir.file("status/k.sta")},
        {"empty target path", dir.file("k.wrk"), ""},
        {"source missing", dir.file("none.wrk"), dir.file("k.sta")},
        {"target is a directory", dir.file("k.wrk"), dir.path()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(copyFileOver(c.source, c.target)) << c.note;
    EXPECT_FALSE(testing::exists(dir.file("k.sta")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind
}

TEST(CopyFileOver, LeavesAReadOnlyTargetAlone)
{
    TempDir dir;
    writeFile(dir.file("k.wrk"), "new");
    writeFile(dir.file("k.sta"), "old");
    EXPECT_TRUE(testing::asUnprivileged(dir.path(), [&]() -> std::string {
        ::chmod(dir.file("k.sta").c_str(), 0444);
        if (copyFileOver(dir.file("k.wrk"), dir.file("k.sta")))
            return "a read-only status file was replaced";
        return readFile(dir.file("k.sta")) == "old" ? "" : "the status file changed";
    }));
}

TEST(ReplaceFileContents, RewritesAWritableFileInAReadOnlyDirectory)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("ro"));
    writeFile(dir.file("ro/konsivo.ini"), "[S_Consistency]\r\nCountFile=41\r\nS1=a longer old tail\r\n");
    writeFile(dir.file("ro/locked.ini"), "old");
    EXPECT_TRUE(testing::asUnprivileged(dir.path(), [&]() -> std::string {
        ::chmod(dir.file("ro/locked.ini").c_str(), 0444);
        ::chmod(dir.file("ro").c_str(), 0555);
        std::string wrong;
        if (replaceFileContents(dir.file("ro/konsivo.ini"), "[S_Consistency]\r\nCountFile=42\r\n"))
            wrong += "the writable file was not rewritten; ";
        if (!replaceFileContents(dir.file("ro/new.ini"), "x"))
            wrong += "a new file appeared in a read-only folder; ";
        if (!replaceFileContents(dir.file("ro/locked.ini"), "new"))
            wrong += "a read-only file was written; ";
        ::chmod(dir.file("ro").c_str(), 0755);
        if (readFile(dir.file("ro/konsivo.ini")) != "[S_Consistency]\r\nCountFile=42\r\n")
            wrong += "rewritten contents: " + readFile(dir.file("ro/konsivo.ini"));
        if (readFile(dir.file("ro/locked.ini")) != "old")
            wrong += "the read-only file changed";
        return wrong;
    }));
}

TEST(DeleteFile, ReportsTheSystemsError)
{
    TempDir dir;
    writeFile(dir.file("k.wrk"), "x");
    EXPECT_FALSE(deleteFile(dir.file("k.wrk")));
    EXPECT_FALSE(testing::exists(dir.file("k.wrk")));
    EXPECT_EQ(deleteFile(dir.file("k.wrk")), std::errc::no_such_file_or_directory);
}

TEST(CreateDirectories, MakesEveryMissingParent)
{
    TempDir dir;
    EXPECT_TRUE(createDirectories(dir.file("a/b/data/")));
    EXPECT_TRUE(isDirectory(dir.file("a/b/data")));
    EXPECT_TRUE(createDirectories(dir.file("a/b/data/")));  // already there
    writeFile(dir.file("file"), "x");
    EXPECT_FALSE(createDirectories(dir.file("file/data/")));
    EXPECT_TRUE(isRegularFile(dir.file("file")));
    EXPECT_FALSE(isRegularFile(dir.path()));
}

}  // namespace
}  // namespace konsivo
