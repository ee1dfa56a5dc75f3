// The file operations on Windows: a replace that keeps what the file is (its attributes, its
// creation time) and leaves no half file, the read-only attribute honoured, a file held open by
// another program refused without harm, a file with a second name never left half written.

#include "platform/file_ops.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using test::readFile;
using test::writeFile;

DWORD attributesOf(const std::string& path)
{
    return ::GetFileAttributesW(std::filesystem::path(path).wstring().c_str());
}

void setAttributes(const std::string& path, DWORD attributes)
{
    ASSERT_TRUE(::SetFileAttributesW(std::filesystem::path(path).wstring().c_str(), attributes));
}

// Only the file itself: no temporary file is left beside it.
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

class FileOpsWin32 : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(FileOpsWin32, ANewFileIsMadeWhole)
{
    const std::string path = dir.file("status.ini");
    EXPECT_FALSE(replaceFileContents(path, "[General]\r\nStatus=1\r\n"));
    EXPECT_EQ(readFile(path), "[General]\r\nStatus=1\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"status.ini"});
}

// ReplaceFileW keeps the creation time too on Windows; under Wine the Linux file system beneath
// cannot be given one, so only the attributes are checked.
TEST_F(FileOpsWin32, AReplaceKeepsTheFilesAttributes)
{
    const std::string path = dir.file("konsivo.ini");
    writeFile(path, "old");
    setAttributes(path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(replaceFileContents(path, "new contents"));
    EXPECT_EQ(readFile(path), "new contents");
    WIN32_FILE_ATTRIBUTE_DATA after{};
    ASSERT_TRUE(::GetFileAttributesExW(std::filesystem::path(path).wstring().c_str(),
                                       GetFileExInfoStandard, &after));
    EXPECT_EQ(after.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"konsivo.ini"});
}

TEST_F(FileOpsWin32, AFileWithTheReadOnlyAttributeIsNeverWritten)
{
    const std::string path = dir.file("konsivo.sta");
    const std::string source = dir.file("konsivo.wrk");
    writeFile(path, "[General]\r\nStatus=9\r\n");
    writeFile(source, "[General]\r\nStatus=2\r\n");
    setAttributes(path, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(replaceFileContents(path, "x"), std::errc::permission_denied);
    EXPECT_FALSE(copyFileOver(source, path));
    EXPECT_EQ(readFile(path), "[General]\r\nStatus=9\r\n");
    EXPECT_NE(attributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(FileOpsWin32, AFileHeldOpenWithoutSharingIsLeftAsItWas)
{
    const std::string path = dir.file("konsivo.sta");
    writeFile(path, "[General]\r\nStatus=1\r\n");
    // What an editor or a backup program holding the file does.
    HANDLE held = ::CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ, 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(replaceFileContents(path, "[General]\r\nStatus=2\r\n"));
    ::CloseHandle(held);
    EXPECT_EQ(readFile(path), "[General]\r\nStatus=1\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"konsivo.sta"});
    // Once let go, the next replace goes through.
    EXPECT_FALSE(replaceFileContents(path, "[General]\r\nStatus=2\r\n"));
    EXPECT_EQ(readFile(path), "[General]\r\nStatus=2\r\n");
}

TEST_F(FileOpsWin32, AFileIsNeverCopiedOntoItself)
{
    const std::string path = dir.file("konsivo.wrk");
    writeFile(path, "[General]\r\nStatus=2\r\n");
    EXPECT_FALSE(copyFileOver(path, dir.file("./konsivo.wrk")));
    EXPECT_EQ(readFile(path), "[General]\r\nStatus=2\r\n");
}

TEST_F(FileOpsWin32, AppendWholeNeverCreatesTheFile)
{
    const std::string path = dir.file("konsivo.log");
    EXPECT_TRUE(appendWhole(path, "line\r\n"));
    EXPECT_FALSE(test::exists(path));
    EXPECT_FALSE(createFileWith(path, "------------------\r\n"));
    EXPECT_FALSE(appendWhole(path, "0 - line\r\n"));
    EXPECT_EQ(readFile(path), "------------------\r\n0 - line\r\n");
}

// A file with a second name is rewritten where it stands (a replace would leave the other name
// with the old contents). On a full disk the space for the new contents is not there before a byte
// changes: the file stays as it was, under both names, and the next write goes through.
TEST_F(FileOpsWin32, AFileWithASecondNameIsNeverLeftHalfWrittenOnAFullDisk)
{
    const std::string path = dir.file("settings.ini");
    const std::string other = dir.file("plant-settings.ini");
    const std::string before = "[Consist]\r\nR1=0.35\r\n";
    // Many blocks more than the old contents.
    const std::string after = "[Consist]\r\n" + std::string(64 * 1024, ';') + "\r\nR1=0.36\r\n";
    writeFile(path, before);
    ASSERT_TRUE(::CreateHardLinkW(std::filesystem::path(other).wstring().c_str(),
                                  std::filesystem::path(path).wstring().c_str(), nullptr));
    {
        test::FileSizeLimit disk(before.size() + 10);
        ASSERT_TRUE(disk.set());
        EXPECT_EQ(replaceFileContents(path, after), std::errc::no_space_on_device);
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(readFile(other), before);

    EXPECT_FALSE(replaceFileContents(path, after));
    EXPECT_EQ(readFile(other), after);
    EXPECT_EQ(namesIn(dir.path()).size(), 2u) << "no temporary file";
}

}  // namespace
}  // namespace konsivo
