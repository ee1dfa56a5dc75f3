#include "files/file_names.h"

#include <gtest/gtest.h>

namespace konsivo {
namespace {

struct NamesCase {
    const char* note;
    const char* exe;
    const char* baseName;
    const char* dataDir;
    const char* logFile;
    const char* workFile;
    const char* lockFile;  // the folder's, whatever the executable's name
    const char* iniFile;
};

TEST(DeriveFileNames, CutsExactlyThreeCharacters)
{
    const NamesCase cases[] = {
        {"three-letter extension", "/opt/plant/konsivo.bin", "/opt/plant/konsivo.",
         "/opt/plant/data/", "/opt/plant/data/konsivo.log", "/opt/plant/data/konsivo.wrk",
         "/opt/plant/data/konsivo.lock", "/opt/plant/konsivo.ini"},
        // ".ex" goes, no dot is left to separate "ini"
        {"two-letter extension", "/opt/plant/mixer.ex", "/opt/plant/mixer", "/opt/plant/data/",
         "/opt/plant/data/mixerlog", "/opt/plant/data/mixerwrk", "/opt/plant/data/konsivo.lock",
         "/opt/plant/mixerini"},
        {"no extension", "/usr/bin/konsivo", "/usr/bin/kons", "/usr/bin/data/",
         "/usr/bin/data/konslog", "/usr/bin/data/konswrk", "/usr/bin/data/konsivo.lock",
         "/usr/bin/konsini"},
        {"the cut reaches into the directory", "/opt/p/ab", "/opt/p", "/opt/p/data/",
         "/opt/p/data/plog", "/opt/p/data/pwrk", "/opt/p/data/konsivo.lock", "/opt/pini"},
        {"steps are folded in the made-absolute names only", "/opt/x/../plant/konsivo.bin",
         "/opt/x/../plant/konsivo.", "/opt/x/../plant/data/", "/opt/plant/data/konsivo.log",
         "/opt/plant/data/konsivo.wrk", "/opt/plant/data/konsivo.lock", "/opt/plant/konsivo.ini"},
        {"a dot in a directory name", "/srv/plant.v2/konsivo.bin", "/srv/plant.v2/konsivo.",
         "/srv/plant.v2/data/", "/srv/plant.v2/data/konsivo.log", "/srv/plant.v2/data/konsivo.wrk",
         "/srv/plant.v2/data/konsivo.lock", "/srv/plant.v2/konsivo.ini"},
    };
    for (const NamesCase& c : cases) {
        FileNames n = deriveFileNames(c.exe);
        EXPECT_EQ(n.ExePath, c.exe) << c.note;
        EXPECT_EQ(n.BaseName, c.baseName) << c.note;
        EXPECT_EQ(n.DataDir, c.dataDir) << c.note;
        EXPECT_EQ(n.LogFileName, c.logFile) << c.note;
        EXPECT_EQ(n.WorkFileName, c.workFile) << c.note;
        EXPECT_EQ(n.LockFileName, c.lockFile) << c.note;
        EXPECT_EQ(n.IniFileName, c.iniFile) << c.note;
        EXPECT_EQ(n.StatusFileName, "") << c.note;  // from the main INI file, later
        EXPECT_EQ(n.SettingsFileName, "") << c.note;
    }
}

}  // namespace
}  // namespace konsivo
