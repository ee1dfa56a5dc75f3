// Files under real faults, as an operator's PC produces them: a full disk (a small tmpfs), a file
// that cannot be changed (the immutable attribute, which stops root too), a file whose mode grants
// write to nobody (read-only for root too), a file system mounted read-only, the log's directory
// removed. Each fault fails the way the program promises (a lost,
// counted log line; "Unable to write to <path>") and loses nothing else: no half line in the log,
// no truncated INI file, and once the fault is gone the next write goes through.
//
// Mounting needs root (or CAP_SYS_ADMIN); without it these tests are skipped.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "files/file_names.h"
#include "files/log.h"
#include "platform/file_ops.h"
#include "platform/ini.h"
#include "platform/sound.h"
#include "settings/correction.h"
#include "settings/levels.h"
#include "support/temp_dir.h"

namespace konsivo::reliability {
namespace {

using test::readFile;
using test::writeFile;

// A tmpfs of its own on a fresh temporary directory, unmounted at the end (before the directory
// goes).
class SmallDisk {
public:
    explicit SmallDisk(int kib)
    {
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
        mounted_ = ::mount("konsivo-test", dir().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(dir().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& dir() const { return folder_.path(); }

    // Fills the disk to the last block with a file of its own.
    void fill()
    {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        for (;;) {
            if (::write(fd, block.data(), block.size()) < 0)
                break;
        }
        // A partial block may still fit.
        while (::write(fd, "x", 1) == 1) {}
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    void unfill() { ::unlink(filler().c_str()); }

    bool setReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, dir().c_str(), nullptr, flags, "size=256k") == 0;
    }

private:
    std::string filler() const { return folder_.file("filler"); }
    test::TempDir folder_;
    bool mounted_ = false;
};

// The immutable attribute: no write, rename over or delete, whoever asks.
bool setImmutable(const std::string& path, bool immutable)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

#define NEED_DISK(disk)                                                                            \
    if (!(disk).mounted())                                                                         \
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root)"

// count " - " HH:MM:SS.mmm " - " message, without the line end.
bool isLogLine(std::string_view text)
{
    std::size_t at = text.starts_with('-') ? 1 : 0;
    const std::size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    if (at == digits)
        return false;
    const std::string_view pattern = " - 00:00:00.000 - ";
    if (text.size() - at < pattern.size())
        return false;
    for (char p : pattern) {
        const char c = text[at++];
        if (p == '0' ? !std::isdigit(static_cast<unsigned char>(c)) : c != p)
            return false;
    }
    return text.find_first_of("\r\n", at) == std::string_view::npos;
}

// Every line of a log file is whole: the hyphen line, then count " - " time " - " message, each
// ended by CR LF.
::testing::AssertionResult logIsWhole(const std::string& content)
{
    if (content.rfind("------------------\r\n", 0) != 0)
        return ::testing::AssertionFailure() << "no hyphen line first";
    std::size_t at = 20;
    int n = 2;
    while (at < content.size()) {
        const std::size_t end = content.find("\r\n", at);
        if (end == std::string::npos)
            return ::testing::AssertionFailure()
                << "line " << n << " has no line end: \"" << content.substr(at) << "\"";
        const std::string text = content.substr(at, end - at);
        if (!isLogLine(text))
            return ::testing::AssertionFailure()
                << "line " << n << " is broken: \"" << text << "\"";
        at = end + 2;
        ++n;
    }
    return ::testing::AssertionSuccess();
}

class LogFaults : public ::testing::Test {
protected:
    void SetUp() override { LogFailCount = 0; }
    void TearDown() override { LogFailCount = 0; }
};

// A full disk loses lines whole and counts them; when space comes back the next line carries the
// count of lines lost.
TEST_F(LogFaults, FullDiskLosesWholeLinesAndCountsThem)
{
    SmallDisk disk(64);
    NEED_DISK(disk);
    fileNames().LogFileName = disk.dir() + "/konsivo.log";
    createLogFile();
    WriteLog("before the disk filled");
    disk.fill();

    // The log's last block still takes a few lines; the first one that does not fit is lost.
    int written = 0;
    while (LogFailCount < 3 && written < 10'000) {
        WriteLog("# Error MemShReadVar (2) W_Consistency_Degree, a failed read that goes on");
        ++written;
    }
    ASSERT_EQ(LogFailCount, 3) << "no line was lost on a full disk";
    EXPECT_TRUE(logIsWhole(readFile(fileNames().LogFileName)));

    disk.unfill();
    WriteLog("after the disk was freed");
    const std::string content = readFile(fileNames().LogFileName);
    EXPECT_TRUE(logIsWhole(content));
    EXPECT_TRUE(content.ends_with("after the disk was freed\r\n"));
    const std::size_t last = content.rfind("\r\n", content.size() - 3);
    EXPECT_EQ(content.substr(last + 2, 4), "3 - ");
}

// The log's directory removed while the program runs: every line is lost and counted, and neither
// the directory nor the log comes back before the next start.
TEST_F(LogFaults, RemovedDirectoryLosesEveryLine)
{
    // Any folder does: where no tmpfs can be mounted, the temporary directory itself.
    SmallDisk disk(64);
    const std::string data = disk.dir() + "/data";
    std::filesystem::create_directories(data);
    fileNames().LogFileName = data + "/konsivo.log";
    createLogFile();
    WriteLog("one");
    std::filesystem::remove_all(data);
    for (int i = 0; i < 5; ++i)
        WriteLog("lost");
    EXPECT_EQ(LogFailCount, 5);
    EXPECT_FALSE(std::filesystem::exists(data));
}

// Each way a save can meet a file it cannot write.
struct Fault {
    const char* name;
    // Sets the fault on the file (which lives on disk), or lifts it again.
    std::function<bool(SmallDisk&, const std::string& file, bool on)> apply;
    // Needs the tmpfs of its own (and root for it, and for the immutable attribute); the mode
    // works on any folder, for any user.
    bool needsRoot = true;
};

const Fault Faults[] = {
    {"immutable file",
     [](SmallDisk&, const std::string& file, bool on) { return setImmutable(file, on); }},
    {"no write bits",
     [](SmallDisk&, const std::string& file, bool on) {
         return ::chmod(file.c_str(), on ? 0444 : 0644) == 0;
     },
     false},
    {"read-only file system",
     [](SmallDisk& disk, const std::string&, bool on) { return disk.setReadOnly(on); }},
    {"full disk",
     [](SmallDisk& disk, const std::string&, bool on) {
         if (on)
             disk.fill();
         else
             disk.unfill();
         return true;
     }},
};

// A fault case that this run cannot set up is left out with its reason in the output; the other
// cases of the test still run.
#define NEED_DISK_FOR(disk, fault)                                                                 \
    if ((fault).needsRoot && !(disk).mounted()) {                                                  \
        std::printf("left out the case \"%s\": cannot mount a tmpfs here (needs root)\n",          \
                    (fault).name);                                                                 \
        continue;                                                                                  \
    }

// A file with a second hard link is rewritten in place, so that both names keep seeing the same
// file. Under each fault that write fails before a byte changes (on a full disk too, where the
// new contents need more blocks than the old), and once the fault is gone both names see the new
// contents.
TEST(InPlaceFaults, AFileWithASecondLinkIsNeverLeftHalfWritten)
{
    const std::string before = "[Consist]\r\nR1=0.35\r\n";
    // Many blocks more than the old contents: written without room for them, the first block
    // would already be new and the rest old.
    const std::string after = "[Consist]\r\n" + std::string(64 * 1024, ';') + "\r\nR1=0.36\r\n";
    for (const Fault& fault : Faults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(256);
        NEED_DISK_FOR(disk, fault);
        const std::string path = disk.dir() + "/settings.ini";
        const std::string link = disk.dir() + "/plant-settings.ini";
        writeFile(path, before);
        ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);

        ASSERT_TRUE(fault.apply(disk, path, true));
        EXPECT_TRUE(replaceFileContents(path, after)) << "the write did not fail";
        ASSERT_TRUE(fault.apply(disk, path, false));
        EXPECT_EQ(readFile(path), before);
        EXPECT_TRUE(std::filesystem::equivalent(path, link));

        EXPECT_FALSE(replaceFileContents(path, after));
        EXPECT_EQ(readFile(link), after);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.dir()),
                                std::filesystem::directory_iterator()),
                  2);  // the two names, no temporary file
    }
}

const std::string MainIni =
    "[General]\r\nStatusFilePath=/srv/konsivo/status.sta\r\nSettingsPath=settings.ini\r\n"
    "; kept by the integrator\r\n[S_Consistency]\r\nS1=11\r\nS2=22\r\nS3=33\r\nS4=44\r\n"
    "S5=55\r\nTimeControl1=6\r\nTimeControl2=7\r\nCountFile=12\r\n[Position]\r\nLeft=100\r\n"
    "Top=100\r\n";

// The Level button's save into a main INI file that cannot be written: the error names the file,
// the panel is closed, the file is as it was, and a save after the fault writes every key.
TEST(SaveFaults, LevelSaveIntoAMainIniFileThatCannotBeWritten)
{
    for (const Fault& fault : Faults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(256);
        NEED_DISK_FOR(disk, fault);
        setBeepHandler([](int, int) {});
        const std::string ini = disk.dir() + "/konsivo.ini";
        writeFile(ini, MainIni);
        fileNames().IniFileName = ini;

        FormState form;
        form.LevelValues = {0, 11, 22, 33, 44, 55};
        form.TimeControl1 = 6;
        form.TimeControl2 = 7;
        trackBarsStartPositions(form);
        form.trackBar(1).setPosition(50);
        TrackBar1Change(form, 1);
        LevelClick(form);  // opens the panel

        ASSERT_TRUE(fault.apply(disk, ini, true));
        try {
            LevelClick(form);
            ADD_FAILURE() << "the save did not fail";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini);
        }
        EXPECT_EQ(form.Level.tag, 0);
        EXPECT_EQ(form.Level.caption, "Level");
        EXPECT_EQ(form.Width, 395);
        ASSERT_TRUE(fault.apply(disk, ini, false));
        EXPECT_EQ(readFile(ini), MainIni);
        // Nothing but the file itself was left behind (no temporary file).
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.dir()),
                                std::filesystem::directory_iterator()),
                  1);

        LevelClick(form);
        LevelClick(form);
        EXPECT_EQ(iniReadInteger(ini, "S_Consistency", "S1", -1), 50);
        EXPECT_EQ(iniReadInteger(ini, "S_Consistency", "TimeControl2", -1), 7);
        EXPECT_EQ(iniReadString(ini, "General", "StatusFilePath", ""), "/srv/konsivo/status.sta");
        EXPECT_EQ(iniReadInteger(ini, "S_Consistency", "CountFile", -1), 12);
        setBeepHandler({});
    }
}

// A release on an up-down with a settings file that cannot be written: the error names the file,
// the row shows its new value with the gauge as it was, the file is as it was, and the next
// release writes all eight factors.
TEST(SaveFaults, CorrectionSaveIntoASettingsFileThatCannotBeWritten)
{
    const std::string settings =
        "[Consist]\r\nV1=Sand 0/4\r\nV2=Gravel\r\nR1=0.35\r\nR2=0,5\r\nR3=1\r\n";
    for (const Fault& fault : Faults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(256);
        NEED_DISK_FOR(disk, fault);
        const std::string path = disk.dir() + "/settings.ini";
        writeFile(path, settings);
        fileNames().SettingsFileName = path;

        FormState form;
        buildCorrectionRows(form);
        loadCorrectionRows(form);
        ASSERT_EQ(form.Rows[0].upDownPosition, 35);
        UpDownChanging(form, 1);
        upDownStep(form, 1, 1);

        ASSERT_TRUE(fault.apply(disk, path, true));
        try {
            UpDownMouseUp(form, 1);
            ADD_FAILURE() << "the save did not fail";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
        }
        EXPECT_EQ(form.Rows[0].valueText, "0.36");
        EXPECT_EQ(form.Rows[0].gaugeProgress, 35);
        ASSERT_TRUE(fault.apply(disk, path, false));
        EXPECT_EQ(readFile(path), settings);

        UpDownMouseUp(form, 1);
        EXPECT_EQ(form.Rows[0].gaugeProgress, 36);
        EXPECT_EQ(iniReadString(path, "Consist", "R1", ""), "0.36");
        EXPECT_EQ(iniReadString(path, "Consist", "R2", ""), "0.5");
        EXPECT_EQ(iniReadString(path, "Consist", "R8", ""), "0");
        EXPECT_EQ(iniReadString(path, "Consist", "V1", ""), "Sand 0/4");
    }
}

}  // namespace
}  // namespace konsivo::reliability
