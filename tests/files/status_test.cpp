/*
 * Checks how WriteStatus gets a status number to its file. It writes the number into the work
 * file, copies that to the status file in up to ten attempts with a 100 ms wait after each,
 * deletes the work file and logs the number of attempts. The result tells whether a copy got
 * through; a work file that cannot be written ends in an exception instead. The fixture records
 * the waits in sleeps, and its onSleep hook lets a test change the disk between two attempts.
 */
#include "files/status.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "platform/ini.h"
#include "support/files_fixture.h"

namespace konsivo {
namespace {

using test::readFile;
using test::writeFile;

class Status : public test::FilesFixture {
protected:
    // Gives an empty string for an empty log, since back() on an empty vector is undefined.
    std::string lastLogLine()
    {
        std::vector<std::string> lines = logLines();
        return lines.empty() ? std::string() : lines.back();
    }
};

TEST_F(Status, CopiedAtTheFirstAttempt)
{
    EXPECT_TRUE(WriteStatus(2));
    EXPECT_EQ(readFile(fileNames().StatusFileName), "[General]\r\nStatus=2\r\n");
    EXPECT_FALSE(test::exists(fileNames().WorkFileName));
    EXPECT_EQ(sleeps, std::vector<int>{100});  // the wait follows a success too
    EXPECT_EQ(lastLogLine(), "0 - 09:05:03.007 - Write status [2]              count (1)");
}

TEST_F(Status, ReplacesAnEarlierStatusWhole)
{
    writeFile(fileNames().StatusFileName, "[General]\r\nStatus=1\r\nStale=yes\r\n");
    EXPECT_TRUE(WriteStatus(4));
    // The Stale line must be gone: the copy replaces the file and does not merge keys into it.
    EXPECT_EQ(readFile(fileNames().StatusFileName), "[General]\r\nStatus=4\r\n");
}

TEST_F(Status, TenAttemptsThenFalse)
{
    const std::string work = fileNames().WorkFileName;
    const std::string status = dir.file("status/konsivo.sta");
    struct Case {
        const char* note;
        std::string statusFile;
        std::function<void()> prepare;
        const char* statusAfter;  // the status file's contents afterwards, if it is to exist
    };
    // Each case makes all ten copies fail for a different reason. Several let the status path lead
    // to the work file itself, by the same name, by a path with steps or through a link, so
    // comparing the two names as text would not be enough to notice it.
    const Case cases[] = {
        {"status directory missing", dir.file("missing/konsivo.sta"), {}, nullptr},
        {"no status file path", "", {}, nullptr},
        // A mode that grants write to nobody stops root too.
        {"read-only status file", status,
         [&] {
             writeFile(status, "[General]\r\nStatus=9\r\n");
             ::chmod(status.c_str(), 0444);
         },
         "[General]\r\nStatus=9\r\n"},
        // The status path names the work file: a copy onto itself is no copy.
        {"the work file", work, {}, nullptr},
        {"the work file with steps", dir.file("data/../data/./konsivo.wrk"), {}, nullptr},
        {"a symbolic link to the work file", status,
         [&] { std::filesystem::create_symlink(work, status); }, nullptr},
        {"a hard link to a work file left by an earlier run", status,
         [&] {
             writeFile(work, "[General]\r\nStatus=2\r\n");
             std::filesystem::create_hard_link(work, status);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        // Clears away the link or the read-only file that the case before has left.
        std::filesystem::remove_all(dir.file("status"));
        std::filesystem::create_directory(dir.file("status"));
        // Cases without a preparation hold an empty function, and calling that would throw.
        if (c.prepare)
            c.prepare();
        sleeps.clear();
        fileNames().StatusFileName = c.statusFile;
        EXPECT_FALSE(WriteStatus(1)) << c.note;
        // Parentheses make this ten elements of 100; braces would make a vector of the two numbers
        // 10 and 100.
        EXPECT_EQ(sleeps, std::vector<int>(10, 100)) << c.note;
        // The work file is deleted after a failure too, even when it was there before the call.
        EXPECT_FALSE(test::exists(work)) << c.note;
        EXPECT_EQ(lastLogLine(), "0 - 09:05:03.007 - Write status [1]              count (10)")
            << c.note;
        if (c.statusAfter) {
            EXPECT_EQ(readFile(c.statusFile), c.statusAfter) << c.note;
        }
    }
}

TEST_F(Status, StopsAtTheFirstCopyThatGetsThrough)
{
    fileNames().StatusFileName = dir.file("late/konsivo.sta");
    // The status directory appears during the third wait, so the fourth copy succeeds.
    onSleep = [this] {
        // The current wait is already in the list when the hook runs, so size 3 means the third
        // wait.
        if (sleeps.size() == 3)
            std::filesystem::create_directory(dir.file("late"));
    };
    EXPECT_TRUE(WriteStatus(3));
    // Three failed attempts and the successful one, each followed by its wait.
    EXPECT_EQ(sleeps.size(), 4u);
    EXPECT_EQ(readFile(fileNames().StatusFileName), "[General]\r\nStatus=3\r\n");
    EXPECT_EQ(lastLogLine(), "0 - 09:05:03.007 - Write status [3]              count (4)");
}

TEST_F(Status, AWorkFileFromAnEarlierRunIsUpdatedCopiedAndDeleted)
{
    writeFile(fileNames().WorkFileName,
              "; left by a run that died\r\n[General]\r\nStatus=2\r\nOperator=kept\r\n");
    EXPECT_TRUE(WriteStatus(1));
    // The work file is updated and not written anew, so the comment and the Operator key left in
    // it reach the status file as well.
    EXPECT_EQ(readFile(fileNames().StatusFileName),
              "; left by a run that died\r\n[General]\r\nStatus=1\r\nOperator=kept\r\n");
    EXPECT_FALSE(test::exists(fileNames().WorkFileName));
}

TEST_F(Status, AWorkFileThatCannotBeWrittenEscapesWithoutLogOrCopy)
{
    // Also removes the log that the fixture made. Any attempt to log would now fail and be
    // counted, which is why a LogFailCount of 0 at the end proves that none was made.
    std::filesystem::remove_all(dir.file("data"));
    std::filesystem::create_directory(dir.file("data"));  // the log is gone, the folder is back
    fileNames().WorkFileName = dir.file("gone/konsivo.wrk");
    // Caught by hand because the message is checked too; an exception of another type would leave
    // the test and fail it.
    try {
        WriteStatus(2);
        FAIL() << "no error for a work file that cannot be written";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.file("gone/konsivo.wrk"));
    }
    EXPECT_TRUE(sleeps.empty());
    EXPECT_FALSE(test::exists(fileNames().StatusFileName));
    EXPECT_EQ(LogFailCount, 0);  // no line was even tried
}

}  // namespace
}  // namespace konsivo
