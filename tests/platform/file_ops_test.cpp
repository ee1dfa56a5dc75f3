#include "platform/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace konsivo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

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
    EXPECT_FALSE(test::exists(dir.file("k.sta")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind
}

TEST(CopyFileOver, LeavesAReadOnlyTargetAlone)
{
    TempDir dir;
    writeFile(dir.file("k.wrk"), "new");
    writeFile(dir.file("k.sta"), "old");
    EXPECT_TRUE(test::asUnprivileged(dir.path(), [&]() -> std::string {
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
    writeFile(dir.file("ro/konsivo.ini"),
              "[S_Consistency]\r\nCountFile=41\r\nS1=a longer old tail\r\n");
    writeFile(dir.file("ro/locked.ini"), "old");
    EXPECT_TRUE(test::asUnprivileged(dir.path(), [&]() -> std::string {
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

// A file whose mode grants write to nobody is read-only for root too, as a read-only attribute
// would be; any write bit makes it writable for root. (For an ordinary user access() decides, as
// LeavesAReadOnlyTargetAlone shows.)
TEST(ReplaceFileContents, AFileWithoutWriteBitsIsReadOnlyForRootToo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "what root may write";
    struct Case {
        mode_t mode;
        bool written;
    };
    const Case cases[] = {
        {0444, false}, {0400, false}, {0000, false}, {0555, false},
        {0644, true},  {0464, true},  {0446, true},  {0200, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.file("konsivo.ini");
        writeFile(file, "old");
        ::chmod(file.c_str(), c.mode);
        const std::error_code error = replaceFileContents(file, "new");
        EXPECT_EQ(!error, c.written) << std::oct << c.mode << ": " << error.message();
        EXPECT_EQ(readFile(file), c.written ? "new" : "old") << std::oct << c.mode;
        if (!c.written) {
            EXPECT_EQ(error, std::errc::permission_denied) << std::oct << c.mode;
        }
        struct stat st = {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
    }
}

// Any path to the source, however it gets there, is the source: the copy must not report success
// for a copy onto itself (the caller deletes the source next).
TEST(CopyFileOver, NeverCopiesAFileOntoItself)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("data"));
    const std::string work = dir.file("data/konsivo.wrk");
    writeFile(work, "[General]\r\nStatus=1\r\n");
    std::filesystem::create_symlink(work, dir.file("link.sta"));
    std::filesystem::create_hard_link(work, dir.file("hard.sta"));
    const std::string targets[] = {
        work,
        dir.file("data/../data/konsivo.wrk"),
        dir.file("./data//konsivo.wrk"),
        dir.file("link.sta"),
        dir.file("hard.sta"),
    };
    for (const std::string& target : targets) {
        EXPECT_FALSE(copyFileOver(work, target)) << target;
        EXPECT_EQ(readFile(work), "[General]\r\nStatus=1\r\n") << target;
    }
    EXPECT_TRUE(copyFileOver(work, dir.file("other.sta")));
}

struct Identity {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    nlink_t links;
    ino_t inode;
};

Identity identityOf(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_nlink, st.st_ino};
}

// Another user's ids, as a file made by an installer for the plant's account has them.
constexpr uid_t OtherUser = 12345;
constexpr gid_t OtherGroup = 12345;

// Root can give a new file any owner: the rename keeps owner, group and mode, and a reader that
// had the file open reads the old contents whole.
TEST(ReplaceFileContents, ARenameKeepsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    const std::string file = dir.file("konsivo.ini");
    writeFile(file, "[S_Consistency]\r\nCountFile=1\r\n");
    ASSERT_EQ(::chown(file.c_str(), OtherUser, OtherGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    const Identity before = identityOf(file);
    std::ifstream reader(file, std::ios::binary);

    ASSERT_FALSE(replaceFileContents(file, "[S_Consistency]\r\nCountFile=2\r\n"));
    const Identity after = identityOf(file);
    EXPECT_EQ(after.uid, OtherUser);
    EXPECT_EQ(after.gid, OtherGroup);
    EXPECT_EQ(after.mode, 0664u);
    EXPECT_NE(after.inode, before.inode) << "not replaced by a rename";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}),
              "[S_Consistency]\r\nCountFile=1\r\n");
    EXPECT_EQ(readFile(file), "[S_Consistency]\r\nCountFile=2\r\n");
}

// A second hard link: the file is rewritten where it stands, so both names see the new contents
// and the file is still the same one, with its owner, group and mode.
TEST(ReplaceFileContents, AFileWithASecondLinkIsRewrittenInPlace)
{
    TempDir dir;
    const std::string file = dir.file("konsivo.ini");
    writeFile(file, "[S_Consistency]\r\nCountFile=41\r\nS1=a longer old tail\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), OtherUser, OtherGroup), 0);
    }
    std::filesystem::create_hard_link(file, dir.file("plant.ini"));
    const Identity before = identityOf(file);

    ASSERT_FALSE(replaceFileContents(file, "[S_Consistency]\r\nCountFile=42\r\n"));
    const Identity after = identityOf(file);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.links, 2u);
    EXPECT_EQ(after.uid, before.uid);
    EXPECT_EQ(after.gid, before.gid);
    EXPECT_EQ(after.mode, 0640u);
    EXPECT_EQ(readFile(dir.file("plant.ini")), "[S_Consistency]\r\nCountFile=42\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);  // no temporary file left behind
}

// An ordinary user who may write another user's file, in a folder where it may make files, cannot
// give a new file that owner: the file is rewritten in place rather than taken over.
TEST(ReplaceFileContents, AnotherUsersFileIsRewrittenInPlaceByAnOrdinaryUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    TempDir dir;
    // The shared folder stays root's and open to all; only the empty home is handed over.
    std::filesystem::create_directory(dir.file("home"));
    std::filesystem::create_directory(dir.file("shared"));
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 0777), 0);
    const std::string file = dir.file("shared/konsivo.ini");
    writeFile(file, "[S_Consistency]\r\nCountFile=41\r\n");
    ASSERT_EQ(::chown(file.c_str(), OtherUser, OtherGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const Identity before = identityOf(file);

    EXPECT_TRUE(test::asUnprivileged(dir.file("home"), [&]() -> std::string {
        std::error_code error = replaceFileContents(file, "[S_Consistency]\r\nCountFile=42\r\n");
        return error ? "the write failed: " + error.message() : "";
    }));
    const Identity after = identityOf(file);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.uid, OtherUser);
    EXPECT_EQ(after.gid, OtherGroup);
    EXPECT_EQ(after.mode, 0666u);
    EXPECT_EQ(readFile(file), "[S_Consistency]\r\nCountFile=42\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("shared")),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind
}

TEST(DeleteFile, ReportsTheSystemsError)
{
    TempDir dir;
    writeFile(dir.file("k.wrk"), "x");
    EXPECT_FALSE(deleteFile(dir.file("k.wrk")));
    EXPECT_FALSE(test::exists(dir.file("k.wrk")));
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
