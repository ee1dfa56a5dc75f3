#include "files/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "support/file_size_limit.h"
#include "support/files_fixture.h"

namespace konsivo {
namespace {

using test::FilesFixture;

TEST(LogTimeStamp, TwoDigitsAndThreeForTheMilliseconds)
{
    struct Case {
        TimeOfDay time;
        const char* expected;
    };
    // Padding is what matters here: 7 ms becomes 007 and 78 ms becomes 078, so every stamp has the
    // same width.
    const Case cases[] = {
        {{9, 5, 3, 7}, "09:05:03.007 - "},
        {{0, 0, 0, 0}, "00:00:00.000 - "},
        {{23, 59, 59, 999}, "23:59:59.999 - "},
        {{12, 34, 56, 78}, "12:34:56.078 - "},
    };
    for (const Case& c : cases) {
        setTimeOfDaySourceForTesting([&] { return c.time; });
        EXPECT_EQ(LogTimeStamp(), c.expected);
    }
    // Takes out the last lambda, which refers to the loop's case and must not be called once that
    // is gone.
    setTimeOfDaySourceForTesting({});
}

TEST(LogTimeStamp, RealClockGivesAWellFormedStamp)
{
    std::string stamp = LogTimeStamp();
    // Twelve characters of time and three for the separator. The test stops on another size,
    // because fixed positions are read below.
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    for (std::size_t i : {2u, 5u})
        EXPECT_EQ(stamp[i], ':') << stamp;
    EXPECT_EQ(stamp[8], '.') << stamp;
    EXPECT_EQ(stamp.substr(12), " - ") << stamp;
    EXPECT_LE(std::stoi(stamp.substr(0, 2)), 23) << stamp;
}

class Log : public FilesFixture {};

TEST_F(Log, LinesCarryCountStampAndMessage)
{
    WriteLog("LogFileName /opt/plant/data/konsivo.log");
    WriteLog("# Error MemShReadVar (2) GI_Mixer1_on");
    EXPECT_EQ(test::readFile(fileNames().LogFileName),
              "------------------\r\n"
              "0 - 09:05:03.007 - LogFileName /opt/plant/data/konsivo.log\r\n"
              "0 - 09:05:03.007 - # Error MemShReadVar (2) GI_Mixer1_on\r\n");
}

TEST_F(Log, CreatingReplacesTheLogOfAnEarlierRun)
{
    WriteLog("from the earlier run");
    createLogFile();
    EXPECT_EQ(test::readFile(fileNames().LogFileName), "------------------\r\n");
}

TEST_F(Log, LostLinesAreCountedAndTheLogIsNotCreatedAgain)
{
    std::filesystem::remove(fileNames().LogFileName);
    WriteLog("lost 1");
    WriteLog("lost 2");
    WriteLog("lost 3");
    EXPECT_EQ(LogFailCount, 3);
    EXPECT_FALSE(test::exists(fileNames().LogFileName));

    // The next start makes a new log; the count is that of the lines lost so far.
    createLogFile();
    WriteLog("gets through");
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"------------------", "3 - 09:05:03.007 - gets through"}));
    EXPECT_EQ(LogFailCount, 3);
}

TEST_F(Log, ALineThatDoesNotFitWholeIsTakenBack)
{
    WriteLog("fits");
    const std::string before = test::readFile(fileNames().LogFileName);
    // Files may not grow more than 10 bytes past the log's size, as on a disk that fills up in
    // the middle of the line: the write takes 10 bytes and then fails.
    {
        test::FileSizeLimit limit(before.size() + 10);
        ASSERT_TRUE(limit.set());
        WriteLog("# Error MemShReadVar (2) W_Consistency_Degree");
    }
    EXPECT_EQ(LogFailCount, 1) << "the lost line was not counted";
    EXPECT_EQ(test::readFile(fileNames().LogFileName), before);
}

TEST_F(Log, ALogThatIsADirectoryLosesTheLine)
{
    std::filesystem::remove(fileNames().LogFileName);
    std::filesystem::create_directory(fileNames().LogFileName);
    WriteLog("lost");
    EXPECT_EQ(LogFailCount, 1);
}

TEST_F(Log, CreatingFailsLoudlyWithoutTheDataDirectory)
{
    fileNames().LogFileName = dir.file("no-such-dir/konsivo.log");
    EXPECT_THROW(createLogFile(), std::system_error);
}

}  // namespace
}  // namespace konsivo
