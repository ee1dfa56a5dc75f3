/*
 * Checks how a configured path becomes an absolute one and how a path is split into folder and
 * file name. fullPathName is tried with a given working directory, with the process's own, and
 * with one that has been deleted. The tests that change the working directory change it for the
 * whole process, so they put the old one back before they check their results.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace konsivo {
namespace {

struct ExpandCase {
    const char* path;
    const char* cwd;
    const char* expected;
};

// Steps are folded on the text alone, so none of these folders has to exist. From /home/op,
// "../../../../k.sta" uses two of its four steps to reach the root and the other two have no
// effect. An empty path stays empty and does not become the working directory.
TEST(FullPathName, FoldsStepsLexically)
{
    const ExpandCase cases[] = {
        {"/opt/plant/konsivo.ini", "/home/op", "/opt/plant/konsivo.ini"},
        {"status/konsivo.sta", "/home/op", "/home/op/status/konsivo.sta"},
        {"./status/./k.sta", "/home/op", "/home/op/status/k.sta"},
        {"../shared/k.sta", "/home/op", "/home/shared/k.sta"},
        {"a/b/../../c", "/x", "/x/c"},
        {"../../../../k.sta", "/home/op", "/k.sta"},  // ".." stops at the root
        {"//opt///plant//k.ini", "/", "/opt/plant/k.ini"},
        {"data/", "/opt/plant", "/opt/plant/data/"},  // a trailing separator stays
        {"data/..", "/opt/plant", "/opt/plant"},
        {".", "/opt/plant", "/opt/plant"},
        {"..", "/", "/"},
        {"/", "/home", "/"},
        {"", "/home", ""},
    };
    for (const ExpandCase& c : cases)
        EXPECT_EQ(fullPathName(c.path, c.cwd), c.expected) << c.path << " in " << c.cwd;
}

TEST(FullPathName, UsesTheWorkingDirectoryAtTheMomentOfTheCall)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::string first = fullPathName("k.sta");
    std::filesystem::current_path(dir.file("sub"));
    std::string second = fullPathName("k.sta");
    std::filesystem::current_path(old);

    // The working directory is reported with symbolic links resolved, and the temporary folder may
    // itself lie behind one, so the expected path has to be resolved too.
    std::string real = std::filesystem::canonical(dir.path()).string();
    EXPECT_EQ(first, real + "/k.sta");
    EXPECT_EQ(second, real + "/sub/k.sta");
}

// A working directory deleted under the program: a relative path cannot be made absolute, and an
// empty name would stand for no file at all. It stays as configured and fails where it is used.
TEST(FullPathName, KeepsARelativePathWhenTheWorkingDirectoryIsGone)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("gone"));
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.file("gone"));
    // Linux lets a process remove the folder it stands in; from then on asking for the working
    // directory fails.
    std::filesystem::remove(dir.file("gone"));
    const std::string relative = fullPathName("status/../status/k.sta");
    const std::string bare = fullPathName("k.sta");
    const std::string absolute = fullPathName("/srv/./k.sta");
    std::filesystem::current_path(old);

    // The path comes back whole, without even its ".." folded.
    EXPECT_EQ(relative, "status/../status/k.sta");
    EXPECT_EQ(bare, "k.sta");
    EXPECT_EQ(absolute, "/srv/k.sta");  // needs no working directory
}

TEST(FullPathName, DoesNotFollowSymbolicLinks)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("real/inner"));
    std::filesystem::create_directory_symlink(dir.file("real/inner"), dir.file("link"));
    // Resolving the link first would give <dir>/real/k.sta.
    EXPECT_EQ(fullPathName(dir.file("link/../k.sta")), dir.file("k.sta"));
}

TEST(ExecutablePath, NamesTheRunningTestProgram)
{
    std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Compares the files themselves and not their names, so another spelling of the same path
    // would pass.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

// The separator stays with the folder, so the two parts joined give the path again. Without a
// separator the folder is empty, and after a trailing one the name is.
TEST(PathParts, SplitAtTheLastSeparator)
{
    EXPECT_EQ(fileNamePart("/opt/plant/konsivo."), "konsivo.");
    EXPECT_EQ(directoryPart("/opt/plant/konsivo.bin"), "/opt/plant/");
    EXPECT_EQ(fileNamePart("konsivo.bin"), "konsivo.bin");
    EXPECT_EQ(directoryPart("konsivo.bin"), "");
    EXPECT_EQ(fileNamePart("/opt/plant/"), "");
}

}  // namespace
}  // namespace konsivo
