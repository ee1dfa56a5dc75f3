// Windows paths made absolute as GetFullPathName does, lexically: drive roots, the current drive's
// root, a drive's own relative path, shares; "." and ".." folded; "/" read as "\".

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace konsivo {
namespace {

TEST(FullPathNameWin32, FoldsStepsAgainstTheCurrentDirectory)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"konsivo.sta", "C:\\Plant\\konsivo.sta"},
        {"..\\Status\\konsivo.sta", "C:\\Status\\konsivo.sta"},
        {".\\a\\.\\b\\..\\c.ini", "C:\\Plant\\a\\c.ini"},
        {"..\\..\\..\\x.ini", "C:\\x.ini"},
        {"D:\\Status\\konsivo.sta", "D:\\Status\\konsivo.sta"},
        {"D:/Status/konsivo.sta", "D:\\Status\\konsivo.sta"},
        {"\\Status\\konsivo.sta", "C:\\Status\\konsivo.sta"},
        {"D:konsivo.sta", "D:\\konsivo.sta"},
        {"\\\\server\\share\\a\\..\\b.ini", "\\\\server\\share\\b.ini"},
        {"data\\", "C:\\Plant\\data\\"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fullPathName(c.path, "C:\\Plant"), c.expected) << c.path;
}

TEST(FullPathNameWin32, SplitsAtEverySeparator)
{
    EXPECT_EQ(fileNamePart("C:\\Plant\\konsivo.exe"), "konsivo.exe");
    EXPECT_EQ(directoryPart("C:\\Plant\\konsivo.exe"), "C:\\Plant\\");
    EXPECT_EQ(fileNamePart("C:/Plant/konsivo.exe"), "konsivo.exe");
    EXPECT_EQ(fileNamePart("C:konsivo.exe"), "konsivo.exe");
    EXPECT_EQ(directoryPart("konsivo.exe"), "");
    EXPECT_EQ(pathSeparator(), '\\');
}

TEST(FullPathNameWin32, TheExecutablesPathIsAbsolute)
{
    const std::string exe = executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(fullPathName(exe), exe);
    EXPECT_EQ(fileNamePart(exe), "test_platform.exe");
}

}  // namespace
}  // namespace konsivo
