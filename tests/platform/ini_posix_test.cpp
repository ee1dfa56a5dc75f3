// INI writes and what a POSIX file is beside its bytes: its mode, who may read it, a symbolic link
// to it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/ini.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace konsivo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(IniWrite, AnUnreadableFileIsNotReplaced)
{
    TempDir dir;
    std::string path = dir.file("k.ini");
    writeFile(path, "[General]\r\nStatusFilePath=keep\r\n");
    EXPECT_TRUE(test::asUnprivileged(dir.path(), [&]() -> std::string {
        ::chmod(path.c_str(), 0200);
        try {
            iniWriteInteger(path, "S_Consistency", "CountFile", 1);
            return "a file that could not be read was written";
        } catch (const IniWriteError&) {}
        ::chmod(path.c_str(), 0600);
        return readFile(path) == "[General]\r\nStatusFilePath=keep\r\n" ? "" : "the file changed";
    }));
}

TEST(IniWrite, KeepsTheFilesPermissionsAndSymbolicLink)
{
    TempDir dir;
    std::string target = dir.file("real.ini");
    std::string link = dir.file("link.ini");
    writeFile(target, "[General]\r\n");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, link);

    iniWriteInteger(link, "General", "Status", 1);

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(target), "[General]\r\nStatus=1\r\n");
    struct stat st = {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
}  // namespace konsivo
