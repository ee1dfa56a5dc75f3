// The status file on Windows: the ordinary fault there is a status file that another program
// holds open (a sharing violation), which gets the same ten attempts 100 ms apart and the same
// log line as any failed copy; a status file with the read-only attribute is never replaced.

#include "files/status.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files_fixture.h"

namespace konsivo {
namespace {

using test::readFile;
using test::writeFile;

HANDLE holdWithoutSharing(const std::string& path)
{
    return ::CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class StatusWin32 : public test::FilesFixture {
protected:
    std::string lastLogLine()
    {
        std::vector<std::string> lines = logLines();
        return lines.empty() ? std::string() : lines.back();
    }
};

TEST_F(StatusWin32, CopiedAtTheFirstAttempt)
{
    EXPECT_TRUE(WriteStatus(2));
    EXPECT_EQ(readFile(fileNames().StatusFileName), "[General]\r\nStatus=2\r\n");
    EXPECT_FALSE(test::exists(fileNames().WorkFileName));
    EXPECT_EQ(sleeps, std::vector<int>{100});
    EXPECT_EQ(lastLogLine(), "0 - 09:05:03.007 - Write status [2]              count (1)");
}

TEST_F(StatusWin32, AStatusFileHeldOpenGetsTenAttempts)
{
    const std::string status = fileNames().StatusFileName;
    writeFile(status, "[General]\r\nStatus=1\r\n");
    HANDLE held = holdWithoutSharing(status);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteStatus(2));
    ::CloseHandle(held);
    EXPECT_EQ(readFile(status), "[General]\r\nStatus=1\r\n");
    EXPECT_EQ(sleeps, std::vector<int>(10, 100));
    EXPECT_FALSE(test::exists(fileNames().WorkFileName));
    EXPECT_EQ(lastLogLine(), "0 - 09:05:03.007 - Write status [2]              count (10)");
}

TEST_F(StatusWin32, AStatusFileLetGoDuringTheAttemptsIsWritten)
{
    const std::string status = fileNames().StatusFileName;
    writeFile(status, "[General]\r\nStatus=1\r\n");
    HANDLE held = holdWithoutSharing(status);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    onSleep = [&] {
        if (sleeps.size() == 3 && held != INVALID_HANDLE_VALUE) {
            ::CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
        }
    };
    EXPECT_TRUE(WriteStatus(3));
    EXPECT_EQ(readFile(status), "[General]\r\nStatus=3\r\n");
    EXPECT_EQ(lastLogLine(), "0 - 09:05:03.007 - Write status [3]              count (4)");
}

TEST_F(StatusWin32, AReadOnlyStatusFileIsNotReplaced)
{
    const std::string status = fileNames().StatusFileName;
    writeFile(status, "[General]\r\nStatus=9\r\n");
    ASSERT_TRUE(::SetFileAttributesW(std::filesystem::path(status).wstring().c_str(),
                                     FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WriteStatus(2));
    EXPECT_EQ(readFile(status), "[General]\r\nStatus=9\r\n");
    EXPECT_EQ(lastLogLine(), "0 - 09:05:03.007 - Write status [2]              count (10)");
}

}  // namespace
}  // namespace konsivo
