// The whole program run in a program folder of its own: its log, status file and main INI file
// after start-ups that stop and start-ups that end. One run for each behaviour; the main INI
// file's variants are taken in-process (startup_test.cpp), where the status copy's pauses are
// counted instead of waited. Linux's alone: the program is a child process that POSIX signals
// end; the Windows edition's program runs from the e2e_windows tests.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/program.h"
#include "app/program_folder.h"
#include "link/plant_variables.h"
#include "support/log_text.h"

namespace konsivo {
namespace {

using test::readFile;
using test::statusLine;
using test::writeFile;
using Lines = std::vector<std::string>;

class Program : public test::ProgramFolder {
protected:
    std::string statusFile() const { return root + "/status/konsivo.sta"; }
    std::string settingsFile() const { return root + "/konsivo-settings.ini"; }

    // A main INI file with both paths, absolute, and extra lines of the test's own.
    void writeIni(const std::string& more = "", bool withSettings = true)
    {
        std::string text = "[General]\r\nStatusFilePath=" + statusFile() + "\r\n";
        if (withSettings)
            text += "SettingsPath=" + settingsFile() + "\r\n";
        writeFile(iniPath(), text + more);
    }
};

TEST_F(Program, WithoutAMainIniFileStopsAtOnce)
{
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(logMessages(),
              (Lines{
                  "LogFileName " + logPath(),
                  "# IniFile not found " + iniPath(),
                  "# Not found StatusFilePath in [General]",
                  "finalization",
                  "MemShClose 0",
                  statusLine(4, 10),  // no status file path: ten attempts
                  "#  unwritten status",
              }));
    EXPECT_FALSE(test::exists(path("data/konsivo.wrk")));
    EXPECT_FALSE(test::exists(iniPath()));  // nothing is written to a file that is not there
    EXPECT_EQ(stderrText(), "");
}

TEST_F(Program, AnEmptyStatusFilePathStopsBeforeAnythingIsCounted)
{
    const std::string ini = "[General]\r\nStatusFilePath=\r\nSettingsPath=s.ini\r\n";
    writeFile(iniPath(), ini);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(logMessages(),
              (Lines{
                  "LogFileName " + logPath(),
                  "IniFile  " + iniPath(),
                  "# Not found StatusFilePath in [General]",
                  "finalization",
                  "MemShClose 0",
                  statusLine(4, 10),
                  "#  unwritten status",
              }));
    EXPECT_EQ(readFile(iniPath()), ini);
}

TEST_F(Program, EveryStartReplacesTheLog)
{
    std::filesystem::create_directories(path("data"));
    std::filesystem::create_directories(root + "/status");
    writeIni();
    writeFile(logPath(), "------------------\r\n0 - 01:02:03.004 - from an earlier run\r\n");
    EXPECT_EQ(run(), 0);
    Lines messages = logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "LogFileName " + logPath());
    EXPECT_EQ(readFile(logPath()).find("earlier run"), std::string::npos);
}

TEST_F(Program, WithoutSettingsPathStopsAfterStatusOneAndTheCount)
{
    std::filesystem::create_directories(root + "/status");
    writeIni("; operator's note\r\n[S_Consistency]\r\nS1=40\r\n", false);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(logMessages(),
              (Lines{
                  "LogFileName " + logPath(),
                  "IniFile  " + iniPath(),
                  "StatusFileName " + statusFile(),
                  statusLine(1, 1),
                  "# Not found SettingsFilePath in [General]",
                  "finalization",
                  "MemShClose 0",
                  statusLine(4, 1),
              }));
    EXPECT_EQ(readFile(statusFile()), "[General]\r\nStatus=4\r\n");
    // The count is added to its section; every other line stays as it was.
    EXPECT_EQ(readFile(iniPath()),
              "[General]\r\nStatusFilePath=" + statusFile() +
                  "\r\n; operator's note\r\n[S_Consistency]\r\nS1=40\r\n"
                  "CountFile=1\r\n");
}

TEST_F(Program, WithoutAPlantStopsAtTheOpen)
{
    std::filesystem::create_directories(root + "/status");
    writeIni();
    EXPECT_EQ(run(), 0);
    Lines messages = logMessages();
    ASSERT_EQ(messages.size(), 9u);
    EXPECT_EQ(messages[4], "SettingsFileName " + settingsFile());
    // The segment of this test was never created: the open fails with a number below 1.
    ASSERT_EQ(messages[5].rfind("# Error MemShOpen ", 0), 0u) << messages[5];
    EXPECT_LT(std::stoi(messages[5].substr(18)), 1) << messages[5];
    EXPECT_EQ(Lines(messages.begin() + 6, messages.end()),
              (Lines{"finalization", "MemShClose 0", statusLine(4, 1)}));
    EXPECT_EQ(readFile(statusFile()), "[General]\r\nStatus=4\r\n");
}

TEST_F(Program, CountFileCountsEveryStartThatReachesIt)
{
    std::filesystem::create_directories(root + "/status");
    writeIni("[S_Consistency]\r\nCountFile=41\r\n[Position]\r\nLeft=5\r\n");
    ASSERT_EQ(run(), 0);
    std::string ini = readFile(iniPath());
    EXPECT_NE(ini.find("\r\nCountFile=42\r\n[Position]"), std::string::npos) << ini;
    // A second start counts on from the first.
    ASSERT_EQ(run(), 0);
    EXPECT_NE(readFile(iniPath()).find("\r\nCountFile=43\r\n"), std::string::npos);
}

TEST_F(Program, AMissingStatusDirectoryCostsTenAttemptsAndTheStartGoesOn)
{
    writeIni();  // status/ is not created
    EXPECT_EQ(run(), 0);
    Lines messages = logMessages();
    ASSERT_EQ(messages.size(), 11u);
    EXPECT_EQ(
        Lines(messages.begin() + 3, messages.begin() + 6),
        (Lines{statusLine(1, 10), "#  unwritten status", "SettingsFileName " + settingsFile()}));
    EXPECT_EQ(Lines(messages.begin() + 7, messages.end()),
              (Lines{"finalization", "MemShClose 0", statusLine(4, 10), "#  unwritten status"}));
    EXPECT_FALSE(test::exists(path("data/konsivo.wrk")));
}

TEST_F(Program, RelativePathsAreTakenAgainstTheWorkingDirectory)
{
    std::string cwd = root + "/elsewhere";
    std::filesystem::create_directories(cwd + "/status");
    writeFile(iniPath(),
              "[General]\r\nStatusFilePath=status/../status/k.sta\r\n"
              "SettingsPath=./k-settings.ini\r\n");
    EXPECT_EQ(run(cwd), 0);
    Lines messages = logMessages();
    ASSERT_GE(messages.size(), 5u);
    EXPECT_EQ(messages[2], "StatusFileName " + cwd + "/status/k.sta");
    EXPECT_EQ(messages[4], "SettingsFileName " + cwd + "/k-settings.ini");
    EXPECT_EQ(readFile(cwd + "/status/k.sta"), "[General]\r\nStatus=4\r\n");
    EXPECT_FALSE(test::exists(path("status")));
}

TEST_F(Program, ALogThatCannotBeCreatedEndsInARuntimeError)
{
    // A file where the data directory belongs: neither the log nor the work file can be made.
    writeFile(path("data"), "not a directory");
    writeIni();
    EXPECT_EQ(run(), 217);
    EXPECT_EQ(stderrText(), "Runtime error 217\n");
    EXPECT_EQ(readFile(path("data")), "not a directory");
    EXPECT_FALSE(test::exists(statusFile()));
    // Start-up stopped before the main INI file was read, so nothing was counted.
    EXPECT_EQ(readFile(iniPath()).find("CountFile"), std::string::npos);
}

TEST_F(Program, AMainIniFileThatCannotBeWrittenEndsInARuntimeErrorAfterFinalization)
{
    std::filesystem::create_directories(root + "/status");
    writeIni();
    std::filesystem::permissions(iniPath(), std::filesystem::perms::owner_read);
    EXPECT_EQ(runUnprivileged(), 217);
    EXPECT_EQ(stderrText(), "Runtime error 217\n");
    // The count (start-up step 14) fails; finalization runs all the same.
    EXPECT_EQ(logMessages(),
              (Lines{
                  "LogFileName " + logPath(),
                  "IniFile  " + iniPath(),
                  "StatusFileName " + statusFile(),
                  statusLine(1, 1),
                  "finalization",
                  "MemShClose 0",
                  statusLine(4, 1),
              }));
    EXPECT_EQ(readFile(statusFile()), "[General]\r\nStatus=4\r\n");
}

// Run as root, as kiosk plant PCs often do: a main INI file whose mode grants write to nobody is
// read-only all the same, so the count fails as it would for the operator.
TEST_F(Program, AMainIniFileWithoutWriteBitsIsReadOnlyForRootToo)
{
    std::filesystem::create_directories(root + "/status");
    writeIni("[S_Consistency]\r\nCountFile=6\r\n");
    const std::string before = readFile(iniPath());
    std::filesystem::permissions(iniPath(),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    EXPECT_EQ(run(), 217);
    EXPECT_EQ(stderrText(), "Runtime error 217\n");
    EXPECT_EQ(readFile(iniPath()), before);
    EXPECT_EQ(std::filesystem::status(iniPath()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read);
    Lines messages = logMessages();
    ASSERT_EQ(messages.size(), 7u);
    EXPECT_EQ(Lines(messages.begin() + 3, messages.end()),
              (Lines{statusLine(1, 1), "finalization", "MemShClose 0", statusLine(4, 1)}));
}

// The count rewrites the main INI file of an installation where it belongs to the plant's account
// (another user) and has a second name: it stays that user's, with its mode, and both names see
// the count.
TEST_F(Program, TheCountKeepsTheMainIniFilesOwnerGroupModeAndLinks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    constexpr uid_t PlantUser = 12345;
    constexpr gid_t PlantGroup = 12345;
    std::filesystem::create_directories(root + "/status");
    for (bool secondLink : {false, true}) {
        SCOPED_TRACE(secondLink ? "with a second hard link" : "one name");
        const std::string link = root + "/plant-konsivo.ini";
        std::filesystem::remove(link);
        writeIni("[S_Consistency]\r\nCountFile=6\r\n");
        ASSERT_EQ(::chown(iniPath().c_str(), PlantUser, PlantGroup), 0);
        ASSERT_EQ(::chmod(iniPath().c_str(), 0664), 0);
        if (secondLink)
            std::filesystem::create_hard_link(iniPath(), link);

        EXPECT_EQ(run(), 0) << stderrText();
        struct stat st = {};
        ASSERT_EQ(::stat(iniPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, PlantUser);
        EXPECT_EQ(st.st_gid, PlantGroup);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_NE(readFile(iniPath()).find("\r\nCountFile=7\r\n"), std::string::npos);
        if (secondLink) {
            EXPECT_EQ(st.st_nlink, 2u);
            EXPECT_TRUE(std::filesystem::equivalent(iniPath(), link));
            EXPECT_EQ(readFile(link), readFile(iniPath()));
        }
    }
}

// A working directory deleted before the start: a relative path is logged and used as it is
// configured (never an empty name). The status file's path is absolute here, so the status goes
// through; a relative one failing as a missing file would is taken in-process.
TEST_F(Program, ADeletedWorkingDirectoryLeavesRelativePathsAsConfigured)
{
    const std::string gone = root + "/gone";
    std::filesystem::create_directories(gone);
    std::filesystem::create_directories(root + "/status");
    writeFile(iniPath(),
              "[General]\r\nStatusFilePath=" + statusFile() +
                  "\r\nSettingsPath=./k-settings.ini\r\n");
    // The shell removes its own working directory, then becomes the program.
    test::Child program({"/bin/sh", "-c", "rm -r \"$PWD\" && exec " + path("konsivo.bin")}, gone,
                        {{"LIBSH_SEGMENT", segment}, {"QT_QPA_PLATFORM", "offscreen"}},
                        root + "/stderr.txt");
    EXPECT_EQ(program.wait(test::RunDeadline), 0) << stderrText();
    Lines messages = logMessages();
    ASSERT_EQ(messages.size(), 9u);
    EXPECT_EQ(Lines(messages.begin() + 2, messages.begin() + 5),
              (Lines{"StatusFileName " + statusFile(), statusLine(1, 1),
                     "SettingsFileName ./k-settings.ini"}));
    EXPECT_EQ(Lines(messages.begin() + 6, messages.end()),
              (Lines{"finalization", "MemShClose 0", statusLine(4, 1)}));
    EXPECT_NE(readFile(iniPath()).find("\r\nCountFile=1\r\n"), std::string::npos);
    EXPECT_FALSE(test::exists(gone));
}

TEST_F(Program, AReadOnlyProgramFolderStillTakesTheCount)
{
    std::filesystem::create_directories(root + "/status");
    std::filesystem::create_directories(path("data"));
    writeIni("[S_Consistency]\r\nCountFile=6\r\n");
    // Installed the usual way: the folder is the administrator's, the INI file the operator's.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    int code = runUnprivileged();
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(code, 0) << stderrText();
    EXPECT_NE(readFile(iniPath()).find("\r\nCountFile=7\r\n"), std::string::npos);
}

// The plant simulator serving this test's segment, stopped (and its segment gone) at the end.
class PlantProcess {
public:
    PlantProcess(const std::string& root, const std::string& segment)
        : segment_(segment)
    {
        child_ = std::make_unique<test::Child>(
            std::vector<std::string>{test::binDir() + "/konsivo-plant", "serve"}, root,
            std::map<std::string, std::string>{{"LIBSH_SEGMENT", segment}}, root + "/plant.txt");
    }
    ~PlantProcess()
    {
        child_->signal(SIGTERM);
        child_->wait(std::chrono::seconds(10));
        std::error_code ignored;
        std::filesystem::remove(shmPath(), ignored);
    }
    bool ready()
    {
        return test::waitFor([this] { return !child_->running() || test::exists(shmPath()); },
                             std::chrono::seconds(30)) &&
            child_->running();
    }

private:
    std::string shmPath() const { return "/dev/shm/" + segment_.substr(1); }
    std::string segment_;
    std::unique_ptr<test::Child> child_;
};

class WithPlant : public Program {
protected:
    // Runs the program against the plant to its end. With a window the program stays until it is
    // closed: once start-up has ended ("***") and the window has taken over the stop signal, it is
    // asked to stop as a service manager would.
    Lines runAgainstPlant()
    {
        PlantProcess plant(root, segment);
        if (!plant.ready()) {
            ADD_FAILURE() << "the plant did not come up: " << readFile(root + "/plant.txt");
            return {};
        }
        auto program = start();
        bool windowUp = test::waitFor(
            [&] {
                return !program->running() ||
                    (readFile(logPath()).find(" - ***\r\n") != std::string::npos &&
                     program->catches(SIGTERM));
            },
            test::RunDeadline);
        EXPECT_TRUE(windowUp) << readFile(logPath());
        if (program->running())
            program->signal(SIGTERM);
        EXPECT_EQ(program->wait(test::RunDeadline), 0) << stderrText();
        return logMessages();
    }

    // The ten Ident lines from index at, in their order, each with an identifier of the plant.
    static void expectIdentLines(const Lines& messages, std::size_t at)
    {
        ASSERT_GE(messages.size(), at + 10);
        std::vector<int> idents;
        for (std::size_t i = 0; i < 10; ++i) {
            std::string prefix = std::string("Ident ") + PlantVariables[i].name + " - ";
            const std::string& m = messages[at + i];
            ASSERT_EQ(m.rfind(prefix, 0), 0u) << m;
            int ident = std::stoi(m.substr(prefix.size()));
            EXPECT_GE(ident, 1) << m;
            for (int seen : idents)
                EXPECT_NE(ident, seen) << m;
            idents.push_back(ident);
        }
    }

    // The codes of the status lines, in order, and whether each got through at the first attempt.
    static std::vector<std::pair<int, int>> statusLines(const Lines& messages)
    {
        std::vector<std::pair<int, int>> result;
        for (const std::string& m : messages)
            for (int code = 1; code <= 4; ++code)
                for (int count : {1, 10})
                    if (m == statusLine(code, count))
                        result.emplace_back(code, count);
        return result;
    }
};

TEST_F(WithPlant, StartUpOpensTheLinkAndIdentifiesTheTenVariables)
{
    std::filesystem::create_directories(root + "/status");
    writeIni();
    Lines messages = runAgainstPlant();
    ASSERT_GE(messages.size(), 21u);
    EXPECT_EQ(Lines(messages.begin(), messages.begin() + 6),
              (Lines{"LogFileName " + logPath(), "IniFile  " + iniPath(),
                     "StatusFileName " + statusFile(), statusLine(1, 1),
                     "SettingsFileName " + settingsFile(), "MemShOpen 1"}));
    expectIdentLines(messages, 6);
    EXPECT_EQ(Lines(messages.begin() + 16, messages.begin() + 18),
              (Lines{statusLine(2, 1), "***"}));
    EXPECT_EQ(Lines(messages.end() - 3, messages.end()),
              (Lines{"finalization", "MemShClose 1", statusLine(4, 1)}));
    // 1 and 2 from start-up, 3 only from a window's end, 4 from finalization.
    auto codes = statusLines(messages);
    using Codes = std::vector<std::pair<int, int>>;
    EXPECT_TRUE(codes == (Codes{{1, 1}, {2, 1}, {4, 1}}) ||
                codes == (Codes{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(readFile(statusFile()), "[General]\r\nStatus=4\r\n");
    EXPECT_FALSE(test::exists(path("data/konsivo.wrk")));
}

TEST_F(WithPlant, AStopAskedForDuringStartUpEndsThroughFinalizationWithoutAWindow)
{
    // No status/ yet: status 1 goes on attempting until it is there, so the stop is certain to
    // come during start-up; made right after the stop, the directory ends the attempts.
    writeIni();
    PlantProcess plant(root, segment);
    ASSERT_TRUE(plant.ready()) << readFile(root + "/plant.txt");
    auto program = start();
    ASSERT_TRUE(test::waitFor(
        [&] { return readFile(logPath()).find(" - StatusFileName ") != std::string::npos; },
        test::RunDeadline));
    program->signal(SIGTERM);
    std::filesystem::create_directories(root + "/status");
    // Had a window opened, it would wait for a second stop that never comes.
    EXPECT_EQ(program->wait(test::RunDeadline), 0) << stderrText();
    Lines messages = logMessages();
    ASSERT_GE(messages.size(), 5u);
    auto star = std::find(messages.begin(), messages.end(), "***");
    ASSERT_NE(star, messages.end()) << "start-up did not run to its end";
    EXPECT_EQ(Lines(star + 1, messages.end()),
              (Lines{"finalization", "MemShClose 1", statusLine(4, 1)}));
    EXPECT_EQ(readFile(statusFile()), "[General]\r\nStatus=4\r\n");
}

TEST_F(WithPlant, WithoutADisplayTheStartEndsThroughFinalizationWithItsOwnExitCode)
{
    // No window manager or desktop is needed: the toolkit is asked for X11 and finds no server.
    struct Case {
        const char* display;
        std::string reason;
    } cases[] = {
        {"", "DISPLAY is not set"},
        // A display number no server here listens on.
        {":4711", "cannot open display :4711"},
    };
    for (const Case& c : cases) {
        writeIni();
        std::filesystem::create_directories(root + "/status");
        moreEnvironment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", c.display}};
        PlantProcess plant(root, segment);
        ASSERT_TRUE(plant.ready()) << readFile(root + "/plant.txt");
        EXPECT_EQ(start()->wait(test::RunDeadline), NoDisplayExitCode) << stderrText();
        Lines messages = logMessages();
        auto star = std::find(messages.begin(), messages.end(), "***");
        ASSERT_NE(star, messages.end()) << c.reason;
        EXPECT_EQ(
            Lines(star + 1, messages.end()),
            (Lines{"# No display: " + c.reason, "finalization", "MemShClose 1", statusLine(4, 1)}))
            << c.reason;
        EXPECT_EQ(readFile(statusFile()), "[General]\r\nStatus=4\r\n") << c.reason;
        // One line, not the toolkit's report of an abort.
        EXPECT_EQ(stderrText(), "konsivo: No display: " + c.reason + "\n");
    }
}

// A second program of the folder would tell the plant status 4 while the first still runs: it
// leaves at once with its own exit code and one line, before it touches the log, the INI files or
// the status file. The lock goes with the process, however it ends: after a kill the next start
// runs.
TEST_F(WithPlant, ASecondStartFromTheSameFolderLeavesBeforeItTouchesAnything)
{
    std::filesystem::create_directories(root + "/status");
    writeIni();
    PlantProcess plant(root, segment);
    ASSERT_TRUE(plant.ready()) << readFile(root + "/plant.txt");
    const auto windowUp = [&](test::Child& program) {
        return test::waitFor(
                   [&] {
                       return !program.running() ||
                           (readFile(logPath()).find(" - ***\r\n") != std::string::npos &&
                            program.catches(SIGTERM));
                   },
                   test::RunDeadline) &&
            program.running();
    };
    auto first = start();
    ASSERT_TRUE(windowUp(*first)) << readFile(logPath());
    const std::string log = readFile(logPath());
    const std::string ini = readFile(iniPath());
    const std::string status = readFile(statusFile());
    const auto dataFiles = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path("data")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> data = dataFiles();

    test::Child second({path("konsivo.bin")}, folder, environment(), root + "/second.txt");
    EXPECT_EQ(second.wait(test::RunDeadline), AlreadyRunningExitCode);
    EXPECT_EQ(readFile(root + "/second.txt"), "konsivo: Already running in " + folder + "/\n");
    EXPECT_EQ(readFile(logPath()), log);
    EXPECT_EQ(readFile(iniPath()), ini) << "the second start counted";
    EXPECT_EQ(readFile(statusFile()), status);
    EXPECT_EQ(dataFiles(), data);
    EXPECT_TRUE(first->running());

    first->signal(SIGKILL);
    first->wait(test::RunDeadline);
    auto third = start();
    ASSERT_TRUE(windowUp(*third)) << readFile(logPath()) << stderrText();
    third->signal(SIGTERM);
    EXPECT_EQ(third->wait(test::RunDeadline), 0) << stderrText();
    EXPECT_EQ(readFile(statusFile()), "[General]\r\nStatus=4\r\n");
}

}  // namespace
}  // namespace konsivo
