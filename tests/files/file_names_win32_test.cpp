// The file names on Windows: "\" between the steps, "data\" beside the program, the three
// characters cut from the executable's path as on Linux.

#include <gtest/gtest.h>

#include "files/file_names.h"

namespace konsivo {
namespace {

struct NamesCase {
    const char* note;
    const char* exe;
    const char* baseName;
    const char* dataDir;
    const char* logFile;
    const char* workFile;
    const char* lockFile;
    const char* iniFile;
};

TEST(DeriveFileNamesWin32, CutsExactlyThreeCharacters)
{
    const NamesCase cases[] = {
        {"the program", "C:\\Plant\\konsivo.exe", "C:\\Plant\\konsivo.", "C:\\Plant\\data\\",
         "C:\\Plant\\data\\konsivo.log", "C:\\Plant\\data\\konsivo.wrk",
         "C:\\Plant\\data\\konsivo.lock", "C:\\Plant\\konsivo.ini"},
        {"two-letter extension", "C:\\Plant\\mixer.ex", "C:\\Plant\\mixer", "C:\\Plant\\data\\",
         "C:\\Plant\\data\\mixerlog", "C:\\Plant\\data\\mixerwrk", "C:\\Plant\\data\\konsivo.lock",
         "C:\\Plant\\mixerini"},
        {"steps are folded in the made-absolute names only", "C:\\x\\..\\Plant\\konsivo.exe",
         "C:\\x\\..\\Plant\\konsivo.", "C:\\x\\..\\Plant\\data\\", "C:\\Plant\\data\\konsivo.log",
         "C:\\Plant\\data\\konsivo.wrk", "C:\\Plant\\data\\konsivo.lock", "C:\\Plant\\konsivo.ini"},
        {"a share", "\\\\server\\plant\\konsivo.exe", "\\\\server\\plant\\konsivo.",
         "\\\\server\\plant\\data\\", "\\\\server\\plant\\data\\konsivo.log",
         "\\\\server\\plant\\data\\konsivo.wrk", "\\\\server\\plant\\data\\konsivo.lock",
         "\\\\server\\plant\\konsivo.ini"},
    };
    for (const NamesCase& c : cases) {
        FileNames n = deriveFileNames(c.exe);
        EXPECT_EQ(n.BaseName, c.baseName) << c.note;
        EXPECT_EQ(n.DataDir, c.dataDir) << c.note;
        EXPECT_EQ(n.LogFileName, c.logFile) << c.note;
        EXPECT_EQ(n.WorkFileName, c.workFile) << c.note;
        EXPECT_EQ(n.LockFileName, c.lockFile) << c.note;
        EXPECT_EQ(n.IniFileName, c.iniFile) << c.note;
    }
}

}  // namespace
}  // namespace konsivo
