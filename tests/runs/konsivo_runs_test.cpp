// konsivo-runs as a user runs it, against a small database: the outputs of list, show and
// export as tables of cases, the report through pdftoppm, and bad input (one line on stderr,
// exit 2, nothing written).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "history/history_store.h"
#include "support/batch_blocks.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using konsivo::test::paddedBlock;
using konsivo::test::readFile;
using konsivo::test::TempDir;
using konsivo::test::writeFile;

constexpr std::int64_t Dec22 = 1797897600000LL;  // 2026-12-22 00:00 UTC

// The code stays -1 until a command has exited normally, a value no test expects.
struct Result {
    int code = -1;
    std::string out, err;
};

// Makes one shell word of a path. Inside single quotes only the quote itself is special, so it
// closes the word, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string shellQuoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class KonsivoRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = dir.file("history.sqlite");
        // The store lives only until `SetUp` returns, so the test does not hold the database open
        // while the program works on it.
        HistoryStore store(db, HistoryStore::Mode::ReadWrite);
        // Two recipes, two orders, two classes; times in UTC at noon so that no local day cuts
        // them.
        add(store, Dec22 + 12 * 3600000LL, "C25/30", "A-1234", 2, 85, {83, 86, 84});
        add(store, Dec22 + 13 * 3600000LL, "C30/37", "B-7", 3, 90, {80, 99, 88});
        // 36 hours after midnight is noon on the 23rd. This run shares its recipe with run 1 and
        // its order with run 2, so each filter alone picks two runs and both together pick only
        // this one.
        add(store, Dec22 + 36 * 3600000LL, "C25/30", "B-7", 2, 85, {84, 85, 70});
    }

    void add(HistoryStore& store, std::int64_t start, const std::string& recipe,
             const std::string& order, std::int32_t degree, std::int32_t level,
             std::array<std::int32_t, 3> marks)
    {
        MeasurementRun r;
        r.startUtcMs = start;
        r.endUtcMs = start + 40'000;
        r.degree = degree;
        r.level = level;
        r.timeControl1 = 10;
        r.timeControl2 = 30;
        r.orderCode = paddedBlock(order);
        r.recipeCode = paddedBlock(recipe);
        r.batchState = paddedBlock("3");
        r.batchVolume = paddedBlock("2,5");
        const int seconds[3] = {10, 35, 30};
        for (std::size_t i = 0; i < 3; ++i)
            r.marks[i] = {true, seconds[i], marks[i],
                          std::to_string(marks[i]) + "\xC2\xB0/" + std::to_string(seconds[i]) +
                              "s"};
        for (int i = 0; i < 160; ++i)
            r.points.push_back({i / 4, level * i / (i + 10)});
        store.insertRun(r);
    }

    Result run(const std::string& args)
    {
        return runAs(std::string(KONSIVO_BIN_DIR) + "/konsivo-runs --db " + shellQuoted(db) + " " +
                     args);
    }

    // A command line in the plant's zone (Central European Time, +01:00 in winter), its output
    // and exit code.
    Result runAs(const std::string& line)
    {
        const std::string err = dir.file("stderr");
        const std::string command = "TZ=Europe/Berlin " + line + " 2>" + shellQuoted(err);
        Result r;
        FILE* p = popen(command.c_str(), "r");
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            r.out.append(buf, n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = readFile(err);
        return r;
    }

    TempDir dir;
    std::string db;
};

TEST_F(KonsivoRuns, ListSelectsAndFormats)
{
    const std::string header = "run,start,class,order_code,recipe_code,batch_state,batch_volume,"
                               "time_mark_1,time_mark_1_seconds,time_mark_1_value,"
                               "time_mark_2,time_mark_2_seconds,time_mark_2_value,"
                               "end_mark,end_mark_seconds,end_mark_value,flags\n";
    // The marks in the order taken: time mark 1 (T1), time mark 2 (T3), the end mark (T2).
    const std::string marks1 = "83°/10s,10,83,84°/30s,30,84,86°/35s,35,86,\n";
    const std::string marks2 = "80°/10s,10,80,88°/30s,30,88,99°/35s,35,99,\n";
    const std::string marks3 = "84°/10s,10,84,70°/30s,30,70,85°/35s,35,85,\n";
    const std::string run1 = "1,2026-12-22T13:00:00+01:00,2,A-1234,C25/30,3,\"2,5\"," + marks1;
    const std::string run2 = "2,2026-12-22T14:00:00+01:00,3,B-7,C30/37,3,\"2,5\"," + marks2;
    const std::string run3 = "3,2026-12-23T13:00:00+01:00,2,B-7,C25/30,3,\"2,5\"," + marks3;
    const std::string run1Utc = "1,2026-12-22T12:00:00Z,2,A-1234,C25/30,3,\"2,5\"," + marks1;
    const std::string run2Utc = "2,2026-12-22T13:00:00Z,3,B-7,C30/37,3,\"2,5\"," + marks2;
    struct Case {
        const char* args;
        std::string out;
    };
    const Case cases[] = {
        {"list --format csv", header + run1 + run2 + run3},
        {"list --format csv --recipe C25/30", header + run1 + run3},
        {"list --format csv --order B-7", header + run2 + run3},
        {"list --format csv --class 3", header + run2},
        {"list --format csv --from 2026-12-23", header + run3},
        {"list --format csv --to 2026-12-22", header + run1 + run2},
        {"list --format csv --from 2026-12-22T12:30Z --to 2026-12-23T00:00Z", header + run2},
        // A time without an offset is local (13:30 in Berlin is 12:30 UTC), or UTC with --utc.
        {"list --format csv --from 2026-12-22T13:30 --to 2026-12-23T00:00", header + run2},
        {"list --utc --format csv --from 2026-12-22T12:30 --to 2026-12-22T13:30", header + run2Utc},
        {"list --format csv --utc --to 2026-12-22", header + run1Utc + run2Utc},
        {"list --format csv --recipe C25/30 --order B-7", header + run3},
        {"list --format csv --recipe none", header},
        // Berlin's clock skips 02:30 that day, UTC's does not.
        {"list --utc --format csv --to 2026-03-29T02:30", header},
        {"list --format csv --from 2026-10-25T02:30 --to 2026-12-22T13:00:00.0005", header + run1},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 0) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.err, "") << c.args;
    }

    const Result table = run("list");
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')).rfind("run  start", 0), 0u) << table.out;
    EXPECT_NE(table.out.find("time mark 1  time mark 2  end mark"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("2026-12-22T14:00:00+01:00  3      B-7     C30/37  3      2,5     "
                             "80°/10s      88°/30s      99°/35s"),
              std::string::npos)
        << table.out;
    const Result json = run("list --format json --class 3");
    for (const char* field : {"\"orderCode\":\"B-7\"", "\"historyId\":2,",
                              "\"endMark\":{\"text\":\"99°/35s\",\"value\":99,\"seconds\":35}",
                              "\"timeMark2\":{\"text\":\"88°/30s\",\"value\":88,", "\"flags\":[]}"})
        EXPECT_NE(json.out.find(field), std::string::npos) << field << " in " << json.out;
    EXPECT_EQ(json.out.find("\"points\""), std::string::npos) << "a list leaves out the curves";
}

TEST_F(KonsivoRuns, ShowAndExportGiveEveryField)
{
    // The run's end is the end mark's (35 s), not the record's close (40 s).
    const Result show = run("show 2");
    ASSERT_EQ(show.code, 0) << show.err;
    for (const char* line :
         {"run: 2\n", "start: 2026-12-22T14:00:00.000+01:00\n",
          "end: 2026-12-22T14:00:35.000+01:00\n", "closed: 2026-12-22T14:00:40.000+01:00\n",
          "class: 3\n", "level: 90\n", "order_code: B-7\n", "recipe_code: C30/37\n",
          "end_mark_value: 99\n", "end_mark: 99°/35s\n", "end_mark_seconds: 35\n",
          "time_mark_2: 88°/30s\n", "points: 160\n", "\nseconds,value\n0,0\n0,8\n", "\n39,84\n"})
        EXPECT_NE(show.out.find(line), std::string::npos) << line << " in\n" << show.out;
    const Result utc = run("show 2 --utc");
    EXPECT_NE(utc.out.find("start: 2026-12-22T13:00:00.000Z\n"), std::string::npos) << utc.out;

    const Result csv = run("export --format csv --from 2026-12-23");
    ASSERT_EQ(csv.code, 0) << csv.err;
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              "run,start,end,closed,class,level,time_control_1,time_control_2,order_code,"
              "recipe_code,batch_state,batch_volume,time_mark_1,time_mark_1_seconds,"
              "time_mark_1_value,time_mark_2,time_mark_2_seconds,time_mark_2_value,end_mark,"
              "end_mark_seconds,end_mark_value,flags,correction_1_name,correction_1_factor,"
              "correction_2_name,"
              "correction_2_factor,correction_3_name,correction_3_factor,correction_4_name,"
              "correction_4_factor,correction_5_name,correction_5_factor,correction_6_name,"
              "correction_6_factor,correction_7_name,correction_7_factor,correction_8_name,"
              "correction_8_factor,points,record");
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 2);
    const Result json = run("export --format json --to 2026-12-22");
    EXPECT_NE(json.out.find("\"points\":[["), std::string::npos);
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '{') -
                  std::count(json.out.begin(), json.out.end(), '}'),
              0);
}

// Bad input: one line on stderr, exit 2, nothing on stdout and no file written.
TEST_F(KonsivoRuns, BadInputIsOneLineAndExitTwoAndNothingWritten)
{
    writeFile(dir.file("damaged.sqlite"), std::string(8192, 'x'));
    ASSERT_EQ(std::system(("sqlite3 " + shellQuoted(dir.file("foreign.sqlite")) +
                           " 'PRAGMA journal_mode=WAL; CREATE TABLE t (a)' >/dev/null")
                              .c_str()),
              0);
    // A run whose curve no longer decodes: the message names the file as well.
    std::filesystem::copy_file(db, dir.file("row.sqlite"));
    ASSERT_EQ(std::system(("sqlite3 " + shellQuoted(dir.file("row.sqlite")) +
                           " \"UPDATE runs SET points = x'FFFF' WHERE id = 2\"")
                              .c_str()),
              0);
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"show 999999", "unknown run 999999"},
        {"show abc", "bad run number abc"},
        {"list --from 2026-02-30", "bad date 2026-02-30"},
        {"list --to yesterday", "bad date yesterday"},
        {"list --from 2026-03-29T02:30", "bad date 2026-03-29T02:30"},
        {"list --from 2026-12-22T14:00+1:00", "bad date"},
        {"list --from 2026-12-23 --to 2026-12-22", "is not before"},
        {"list --class 7", "bad class 7"},
        {"list --format xml", "unknown format xml"},
        {"list --colour", "Unknown option 'colour'"},
        {"frobnicate", "unknown command frobnicate"},
        {"--db " + shellQuoted(dir.file("missing.sqlite")) + " list", "no history database"},
        {"--db " + shellQuoted(dir.file("damaged.sqlite")) + " list", "damaged.sqlite: "},
        {"--db " + shellQuoted(dir.file("foreign.sqlite")) + " list",
         "foreign.sqlite is no history"},
        {"--db " + shellQuoted(dir.file("row.sqlite")) + " show 2",
         "row.sqlite: run 2 of 2026-12-22T14:00:00+01:00 cannot be read and is set aside"},
        // --db among the command's options names the database as well as before the command.
        {"list --format csv --db " + shellQuoted(dir.file("missing.sqlite")),
         "no history database"},
        {"list --db", "--db needs a file"},
        {"report --out " + shellQuoted(dir.file("no/such/dir/r.pdf")), "cannot write"},
        {"report --by colour --out " + shellQuoted(dir.file("r.pdf")), "unknown grouping colour"},
        {"report", "report needs --out"},
        {"import " + shellQuoted(dir.file("nowhere")), "no directory"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.pdf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.sqlite")));
    EXPECT_EQ(readFile(dir.file("damaged.sqlite")), std::string(8192, 'x'));
    for (const char* file : {"damaged.sqlite", "foreign.sqlite", "row.sqlite"})
        for (const char* side : {"-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(file) + side)))
                << file << side;
}

// The office's account, which may read data/ but not write it: every read command works after the
// program's clean stop (no -wal) and while it writes (a -wal with rows not yet in the file), and
// leaves no side file behind.
TEST_F(KonsivoRuns, TheOfficeReadsAFolderItMayNotWrite)
{
    const std::string data = dir.file("data");
    std::filesystem::create_directory(data);
    const std::string copy = data + "/history.sqlite";
    std::filesystem::copy_file(db, copy);
    std::filesystem::permissions(data, std::filesystem::perms(0755));
    std::filesystem::permissions(copy, std::filesystem::perms(0644));
    // As nobody where the tests run as root; otherwise a folder that grants no write.
    const bool root = ::geteuid() == 0;
    if (!root)
        std::filesystem::permissions(data, std::filesystem::perms(0555));
    const std::string office = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    auto asOffice = [&](const std::string& args) {
        return runAs(office + std::string(KONSIVO_BIN_DIR) + "/konsivo-runs --db " +
                     shellQuoted(copy) + " " + args);
    };
    auto sideFiles = [&] {
        return std::filesystem::exists(copy + "-wal") || std::filesystem::exists(copy + "-shm");
    };
    auto runsListed = [&] {
        const Result r = asOffice("list --format csv");
        EXPECT_EQ(r.code, 0) << r.err;
        return std::count(r.out.begin(), r.out.end(), '\n') - 1;
    };
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    std::filesystem::permissions(out, std::filesystem::perms(0777));
    const std::string pdf = out + "/office.pdf";
    for (const char* args : {"list", "show 1", "export --format json"}) {
        const Result r = asOffice(args);
        EXPECT_EQ(r.code, 0) << args << ": " << r.err;
        EXPECT_EQ(r.err, "") << args;
    }
    EXPECT_EQ(asOffice("report --out " + shellQuoted(pdf)).code, 0);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(runsListed(), 3);
    EXPECT_FALSE(sideFiles()) << "a read left -wal or -shm";

    {
        // The program writes: its run is in the -wal, not yet in the file.
        if (!root)
            std::filesystem::permissions(data, std::filesystem::perms(0755));
        HistoryStore writer(copy, HistoryStore::Mode::ReadWrite);
        add(writer, Dec22 + 40 * 3600000LL, "C25/30", "C-1", 1, 80, {70, 75, 72});
        if (!root)
            std::filesystem::permissions(data, std::filesystem::perms(0555));
        ASSERT_TRUE(sideFiles());
        EXPECT_EQ(runsListed(), 4);
        EXPECT_EQ(asOffice("show 4").code, 0);
        if (!root)
            std::filesystem::permissions(data, std::filesystem::perms(0755));
    }
    // The program's clean stop took its side files away; the office still reads every run.
    if (!root)
        std::filesystem::permissions(data, std::filesystem::perms(0555));
    EXPECT_FALSE(sideFiles());
    EXPECT_EQ(runsListed(), 4);
    EXPECT_FALSE(sideFiles());
    std::filesystem::permissions(data, std::filesystem::perms(0755));
}

// No history yet at the default place beside the program: a history without runs. A --db that
// names a missing file is still an error.
TEST_F(KonsivoRuns, NoHistoryYetAtTheDefaultPlaceIsNoRuns)
{
    const std::string folder = dir.file("program");
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(std::string(KONSIVO_BIN_DIR) + "/konsivo-runs",
                               folder + "/konsivo-runs");
    std::filesystem::copy_file(std::string(KONSIVO_BIN_DIR) + "/libsh.so", folder + "/libsh.so");
    const std::string tool = shellQuoted(folder + "/konsivo-runs");
    const std::string pdf = dir.file("none.pdf");
    struct Case {
        std::string args, out, err;
    };
    const Case cases[] = {
        {"list", "no runs recorded yet\n", ""},
        {"show 1", "no runs recorded yet\n", ""},
        {"report --out " + shellQuoted(pdf), "no runs recorded yet\n", ""},
        {"list --format json", "[\n]\n", "konsivo-runs: no runs recorded yet\n"},
        {"export --format csv", "", "konsivo-runs: no runs recorded yet\n"},
    };
    for (const Case& c : cases) {
        const Result r = runAs(tool + " " + c.args);
        EXPECT_EQ(r.code, 0) << c.args << ": " << r.err;
        if (c.args == "export --format csv")
            EXPECT_EQ(r.out.rfind("run,start,end,", 0), 0u) << r.out;
        else
            EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_FALSE(std::filesystem::exists(folder + "/data")) << "a read made data/";
    const Result named =
        runAs(tool + " --db " + shellQuoted(folder + "/data/history.sqlite") + " list");
    EXPECT_EQ(named.code, 2);
    EXPECT_NE(named.err.find("no history database"), std::string::npos) << named.err;
}

// A time mark taken after the end mark is flagged; a run without an end mark too.
TEST_F(KonsivoRuns, MarksAfterTheEndAreFlagged)
{
    {
        HistoryStore store(db, HistoryStore::Mode::ReadWrite);
        MeasurementRun r = *store.run(2);
        r.marks[2] = {true, 50, 60, "60°/50s"};  // time mark 2 at 50 s, after the end at 35 s
        store.insertRun(r);
        r.marks[1] = {};  // no end mark: nothing is after it
        store.insertRun(r);
    }
    const Result r = run("list --format csv --from 2026-12-22T14:00 --to 2026-12-22T14:01");
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
              "2,2026-12-22T14:00:00+01:00,3,B-7,C30/37,3,\"2,5\","
              "80°/10s,10,80,88°/30s,30,88,99°/35s,35,99,\n"
              "4,2026-12-22T14:00:00+01:00,3,B-7,C30/37,3,\"2,5\","
              "80°/10s,10,80,60°/50s,50,60,99°/35s,35,99,time mark 2 after end\n"
              "5,2026-12-22T14:00:00+01:00,3,B-7,C30/37,3,\"2,5\","
              "80°/10s,10,80,60°/50s,50,60,,,,no end mark\n")
        << r.err;
    const Result show = run("show 5");
    EXPECT_NE(show.out.find("end: 2026-12-22T14:00:40.000+01:00\n"), std::string::npos)
        << "without an end mark the run ends at its close\n"
        << show.out;
}

// export --format sheet opens in the right columns of a German and an English spreadsheet: BOM,
// CR LF, ';' where the decimal sign is a comma, numbers in that form, '°' and '³' intact, and no
// text from the plant taken for a formula.
TEST_F(KonsivoRuns, TheSheetExportFollowsTheUsersLocale)
{
    {
        HistoryStore store(db, HistoryStore::Mode::ReadWrite);
        MeasurementRun r = *store.run(1);
        r.recipeCode = paddedBlock("=1+2");
        r.batchVolume = paddedBlock("2,5 m\xB3");
        r.corrections[0] = {"Sand", "0.35"};
        store.insertRun(r);
    }
    struct Case {
        const char* locale;
        char separator;
        const char* factor;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", ';', "0,35"}, Case{"en_GB.UTF-8", ',', "0.35"},
                          Case{"C", ',', "0.35"}}) {
        const Result r =
            runAs(std::string("LC_ALL=") + c.locale + " " + std::string(KONSIVO_BIN_DIR) +
                  "/konsivo-runs --db " + shellQuoted(db) +
                  " export --format sheet --from 2026-12-22 --to 2026-12-22");
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.out.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte order mark";
        std::vector<std::string> lines;
        for (std::size_t at = 3, end; (end = r.out.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            lines.push_back(r.out.substr(at, end - at));
        ASSERT_EQ(lines.size(), 4u) << c.locale << ": " << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << "a LF without its CR";
        const std::string sep(1, c.separator);
        EXPECT_EQ(lines[0].rfind("run" + sep + "start (local time)" + sep + "end (local time)", 0),
                  0u)
            << lines[0];
        // Every line has as many fields as the head.
        const auto fields = [&](const std::string& line) {
            std::size_t n = 1;
            bool quoted = false;
            for (char ch : line) {
                quoted = ch == '"' ? !quoted : quoted;
                n += !quoted && ch == c.separator;
            }
            return n;
        };
        for (const std::string& line : lines)
            EXPECT_EQ(fields(line), fields(lines[0])) << c.locale << ": " << line;
        // The added run starts with the first (13:00), so it is listed after it.
        const std::string& added = lines[2];
        EXPECT_EQ(added.rfind("4" + sep + "2026-12-22 13:00:00" + sep, 0), 0u) << added;
        EXPECT_NE(added.find(sep + "'=1+2" + sep), std::string::npos) << added;
        EXPECT_NE(added.find(c.separator == ';' ? ";2,5 m³;" : ",\"2,5 m³\","), std::string::npos)
            << added;
        EXPECT_NE(added.find(sep + "83°/10s" + sep + "10" + sep + "83" + sep), std::string::npos)
            << added;
        EXPECT_NE(added.find(sep + "Sand" + sep + c.factor + sep), std::string::npos) << added;
        // A volume that is a number is one in the locale's form.
        EXPECT_NE(lines[1].find(c.separator == ';' ? ";2,5;" : ",2.5,"), std::string::npos)
            << lines[1];
    }
}

// The report's words as pdftotext reads them, blanks between them made one: page by page.
std::vector<std::string> reportText(const std::string& pdf, const std::string& out)
{
    EXPECT_EQ(
        std::system(("pdftotext -layout " + shellQuoted(pdf) + " " + shellQuoted(out)).c_str()), 0);
    std::vector<std::string> pages(1);
    bool blank = false;
    for (char c : readFile(out)) {
        if (c == '\f') {
            pages.emplace_back();
            blank = false;
        } else if (c == ' ' || c == '\n') {
            blank = true;
        } else {
            if (blank && !pages.back().empty())
                pages.back() += ' ';
            pages.back() += c;
            blank = false;
        }
    }
    if (pages.back().empty())
        pages.pop_back();  // after the last page's form feed
    return pages;
}

// A damaged record among good ones: the import takes none of them.
TEST_F(KonsivoRuns, ImportTakesOldAndNewRecordsOnceAndAllOrNothing)
{
    const std::string runs = dir.file("runs");
    std::filesystem::create_directory(runs);
    writeFile(
        runs + "/20261220-080000-000-class1.csv",
        "kind,seconds,value,text\npoint,0,5,\npoint,1,9,\nT1,,,\nT2,1,9,9\xC2\xB0/1s\nT3,,,\n");
    writeFile(runs + "/20261220-090000-000-class4.csv",
              "kind,seconds,value,text\nformat,,2,konsivo run record\n"
              "start,,,2026-12-20T09:00:00.000Z\nend,,,2026-12-20T09:01:36.000Z\nclass,,4,\n"
              "level,,99,\norder_code,,,O-9\nrecipe_code,,,\"R,1\"\nnew_kind,,,later\n"
              "point,0,1,\nT1,,,\nT2,,,\nT3,,,\n");
    writeFile(runs + "/notes.csv", "not a record name: skipped\n");
    const std::string bad = runs + "/20261220-100000-000-class2.csv";
    writeFile(bad, "kind,seconds,value,text\npoint,zero,5,\n");
    const Result refused = run("import " + shellQuoted(runs));
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("20261220-100000-000-class2.csv: bad seconds"), std::string::npos)
        << refused.err;
    EXPECT_EQ(run("list --format csv --from 2026-12-20 --to 2026-12-20").out.find('\n') + 1,
              run("list --format csv --from 2026-12-20 --to 2026-12-20").out.size())
        << "nothing imported";

    std::filesystem::remove(bad);
    for (int i = 0; i < 2; ++i) {
        const Result r = run("import " + shellQuoted(runs));
        EXPECT_EQ(r.out, i == 0 ? "imported 2 runs\n" : "imported 0 runs\n") << r.err;
    }
    EXPECT_EQ(run("list --utc --format csv --from 2026-12-20 --to 2026-12-20").out,
              "run,start,class,order_code,recipe_code,batch_state,batch_volume,"
              "time_mark_1,time_mark_1_seconds,time_mark_1_value,"
              "time_mark_2,time_mark_2_seconds,time_mark_2_value,"
              "end_mark,end_mark_seconds,end_mark_value,flags\n"
              "4,2026-12-20T08:00:00Z,1,,,,,,,,,,,9°/1s,1,9,\n"
              "5,2026-12-20T09:00:00Z,4,O-9,\"R,1\",,,,,,,,,,,,no end mark\n");
    // The record of format 1 kept no level: the run has none (not 0), so its end mark of 9 is not
    // outside the tolerance.
    EXPECT_NE(run("show 4").out.find("\nlevel: \n"), std::string::npos) << run("show 4").out;
    EXPECT_NE(run("show 5").out.find("\nlevel: 99\n"), std::string::npos);
    const std::string pdf = dir.file("old.pdf");
    ASSERT_EQ(run("report --from 2026-12-20 --to 2026-12-20 --out " + shellQuoted(pdf)).code, 0);
    const std::vector<std::string> pages = reportText(pdf, dir.file("old.txt"));
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NE(pages[1].find("End mark 1 9.0 9.0 9.0 – 0 (0 %) –"), std::string::npos) << pages[1];
}

// The report's pages through poppler: a title page, one a group, then the batch list; on the first
// group's page the red level line of the overlay at the class's level, across the graph.
TEST_F(KonsivoRuns, TheReportHasATitlePageAPageAGroupAndTheBatchList)
{
    const std::string pdf = dir.file("r.pdf");
    struct Case {
        const char* by;
        int pages;
    };
    for (const Case& c : {Case{"recipe", 4}, Case{"order", 4}, Case{"class", 4}, Case{"day", 4}}) {
        std::filesystem::remove(pdf);
        const Result r = run(std::string("report --by ") + c.by + " --plant 'Werk Nord' --out " +
                             shellQuoted(pdf));
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string prefix = dir.file(c.by);
        ASSERT_EQ(
            std::system(
                ("pdftoppm -r 20 -png " + shellQuoted(pdf) + " " + shellQuoted(prefix)).c_str()),
            0);
        int pages = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            pages += e.path().filename().string().rfind(std::string(c.by) + "-", 0) == 0;
        EXPECT_EQ(pages, c.pages) << c.by;
    }

    // The first group's page of --by recipe (C25/30, class 2, level 85) as a PPM to read pixels
    // from.
    std::filesystem::remove(pdf);
    ASSERT_EQ(run("report --out " + shellQuoted(pdf)).code, 0);
    const std::string ppm = dir.file("page");
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 50 -f 2 -l 2 " + shellQuoted(pdf) + " " + shellQuoted(ppm)).c_str()),
        0);
    std::ifstream in(ppm + "-2.ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    ASSERT_EQ(magic, "P6");
    std::vector<unsigned char> px(std::size_t(w) * std::size_t(h) * 3);
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    auto red = [&](int x, int y) {
        const unsigned char* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
        return p[0] > 180 && p[1] < 80 && p[2] < 80;
    };
    // Rows that are red across most of the width: the level line, and only it.
    std::vector<int> redRows;
    for (int y = 0; y < h; ++y) {
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += red(x, y);
        if (n > w / 2)
            redRows.push_back(y);
    }
    ASSERT_FALSE(redRows.empty()) << "no level line";
    EXPECT_LE(redRows.back() - redRows.front(), 3) << "one line";
    // Level 85 of 165 units: a little above the middle of the overlay, which lies in the upper
    // half of the page.
    EXPECT_GT(redRows.front(), h / 5);
    EXPECT_LT(redRows.front(), h / 2);

    // The curves are a lossless picture at the page's 300 dots an inch, not a JPEG.
    const std::string images = dir.file("images");
    ASSERT_EQ(
        std::system(("pdfimages -list " + shellQuoted(pdf) + " > " + shellQuoted(images)).c_str()),
        0);
    const std::string list = readFile(images);
    EXPECT_EQ(list.find("jpeg"), std::string::npos) << list;
    EXPECT_NE(list.find(" image "), std::string::npos) << list;
    EXPECT_NE(list.find("300   300"), std::string::npos) << list;
}

// What a quality manager reads: the title page tells the period with its zone, when and by what
// the report was made, the marks and the tolerance; a group of one run has no deviation; a time
// mark after the end is left out of the statistics unless asked for, and flagged in the batch
// list.
TEST_F(KonsivoRuns, TheReportSaysWhatItCountsAndLeavesOut)
{
    {
        HistoryStore store(db, HistoryStore::Mode::ReadWrite);
        MeasurementRun r = *store.run(1);
        r.startUtcMs += 3600000;
        r.marks[2] = {true, 50, 40, "40°/50s"};  // time mark 2 at 50 s, after the end at 35 s
        store.insertRun(r);
    }
    const std::string pdf = dir.file("r.pdf");
    ASSERT_EQ(run("report --from 2026-12-22 --to 2026-12-23 --plant 'Werk Nord' --out " +
                  shellQuoted(pdf))
                  .code,
              0);
    const std::vector<std::string> pages = reportText(pdf, dir.file("r.txt"));
    ASSERT_GE(pages.size(), 4u);
    for (const char* words :
         {"Consistency report", "Werk Nord", "Period 2026-12-22 00:00 to 2026-12-23 23:59",
          "local time (Europe/Berlin, UTC+01:00)", "by konsivo-runs 0.1", "Time mark 1",
          "Time mark 2", "End mark the value shown when the plant signalled the end",
          "more than ±5", "Recipe C25/30 (3 runs) 2", "Recipe C30/37 (1 runs) 3", "Batch list 4"})
        EXPECT_NE(pages[0].find(words), std::string::npos) << words << " in " << pages[0];
    // C25/30: time mark 2 of the fourth run (40 at 50 s) is left out: 84 and 70 remain.
    EXPECT_NE(pages[1].find("Time mark 2 2 77.0 70.0 84.0 9.9 1 (50 %) 1"), std::string::npos)
        << pages[1];
    // C30/37 has one run: no deviation.
    EXPECT_NE(pages[2].find("Time mark 1 1 80.0 80.0 80.0 – 1 (100 %) 0"), std::string::npos)
        << pages[2];
    EXPECT_NE(pages[3].find("2026-12-22 14:00:00 A-1234 C25/30 3 2,5 2 85 83°/10s 40°/50s 86°/35s "
                            "outside: time mark 2; time mark 2 after end"),
              std::string::npos)
        << pages[3];

    ASSERT_EQ(
        run("report --after-end --utc --from 2026-12-22 --to 2026-12-23 --out " + shellQuoted(pdf))
            .code,
        0);
    const std::vector<std::string> counted = reportText(pdf, dir.file("r.txt"));
    EXPECT_NE(counted[0].find("Period 2026-12-22 00:00 to 2026-12-23 23:59 UTC"), std::string::npos)
        << counted[0];
    EXPECT_NE(counted[1].find("Time mark 2 3 64.7 40.0 84.0 22.5 2 (67 %) –"), std::string::npos)
        << counted[1];
}

// Long texts stay on the page: a plant's long name and blocks that hold no text (128 hex digits)
// are shortened with an ellipsis or wrapped, and no word reaches past the page's margin.
TEST_F(KonsivoRuns, TheReportKeepsLongTextsOnThePage)
{
    {
        HistoryStore store(db, HistoryStore::Mode::ReadWrite);
        MeasurementRun r = *store.run(1);
        r.orderCode = std::string(64, '\x01');
        r.recipeCode = paddedBlock("RECIPE-WITH-A-VERY-LONG-CODE-0123456789-ABCDEFGHIJ");
        store.insertRun(r);
    }
    const std::string plant(
        "Betonwerk Nord-Ost GmbH & Co. KG, Mischanlage 2 (Halle 7, Linie B, Rueckseite), "
        "Kreis Musterstadt an der Oder");
    const std::string pdf = dir.file("r.pdf");
    ASSERT_EQ(
        run("report --by order --plant " + shellQuoted(plant) + " --out " + shellQuoted(pdf)).code,
        0);
    const std::string boxes = dir.file("boxes.html");
    ASSERT_EQ(
        std::system(("pdftotext -bbox " + shellQuoted(pdf) + " " + shellQuoted(boxes)).c_str()), 0);
    const std::string html = readFile(boxes);
    // A4 is 595.3 points wide; the margins are 16 mm (45 points).
    int words = 0;
    for (std::size_t at = html.find("xMax=\""); at != std::string::npos;
         at = html.find("xMax=\"", at + 1)) {
        const double xMax = std::stod(html.substr(at + 6));
        EXPECT_LE(xMax, 595.3 - 44) << html.substr(at, 200);
        ++words;
    }
    EXPECT_GT(words, 100);
    const std::vector<std::string> pages = reportText(pdf, dir.file("r.txt"));
    // The name whole on the title page, wrapped; shortened in the heads of the other pages.
    EXPECT_NE(pages[0].find("Kreis Musterstadt an der Oder"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("Consistency report – Betonwerk"), std::string::npos) << pages[1];
    EXPECT_NE(pages[1].find("…"), std::string::npos) << pages[1];
    const std::string& batch = pages.back();
    EXPECT_NE(batch.find("010101"), std::string::npos) << batch;
    EXPECT_EQ(batch.find(std::string(128, '0').replace(0, 128, std::string(64, '0') + "01")),
              std::string::npos);
    EXPECT_NE(batch.find("RECIPE-"), std::string::npos) << batch;
    EXPECT_EQ(batch.find("ABCDEFGHIJ"), std::string::npos) << "the long recipe is shortened";
}

// A row whose curve does not decode, which the publisher set aside (published = 2): every command
// that lists runs shows every other run and the row as one line (below the table, or on stderr
// beside machine output), and exits 0.
TEST_F(KonsivoRuns, ASetAsideRowIsOneLineAndEveryOtherRunIsShown)
{
    ASSERT_EQ(std::system(("sqlite3 " + shellQuoted(db) +
                           " \"UPDATE runs SET points = x'FFFF', published = 2 WHERE id = 2\"")
                              .c_str()),
              0);
    const std::string line = "run 2 of 2026-12-22T14:00:00+01:00 cannot be read and is set aside"
                             " (the curve of run 2 is damaged)\n";
    struct Case {
        std::string args;
        bool lineOnStdout;  // else on stderr
        const char* firstRun;  // how run 1 and run 3 begin in the output
        const char* thirdRun;
    };
    const Case cases[] = {
        {"list", true, "\n1  ", "\n3  "},
        {"list --format csv", false, "\n1,", "\n3,"},
        {"list --format json", false, "\"historyId\":1,", "\"historyId\":3,"},
        {"export --format csv", false, "\n1,", "\n3,"},
        {"export --format json", false, "\"historyId\":1,", "\"historyId\":3,"},
        {"export --format sheet", false, "\n1", "\n3"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 0) << c.args << ": " << r.err;
        EXPECT_NE(r.out.find(c.firstRun), std::string::npos) << c.args << ":\n" << r.out;
        EXPECT_NE(r.out.find(c.thirdRun), std::string::npos) << c.args << ":\n" << r.out;
        EXPECT_EQ(r.out.find("C30/37"), std::string::npos) << c.args << ": run 2 is not shown";
        if (c.lineOnStdout) {
            EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line) << c.args;
            EXPECT_EQ(r.err, "") << c.args;
        } else {
            EXPECT_EQ(r.err, "konsivo-runs: " + line) << c.args;
        }
    }
    // The report leaves the row out and says so.
    const std::string pdf = dir.file("r.pdf");
    const Result report = run("report --out " + shellQuoted(pdf));
    EXPECT_EQ(report.code, 0) << report.err;
    EXPECT_EQ(report.err, "konsivo-runs: " + line);
    const std::vector<std::string> pages = reportText(pdf, dir.file("r.txt"));
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages[0].find("Recipe C25/30 (2 runs)"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].find("C30/37"), std::string::npos) << pages[0];
    // The other runs are shown one by one as ever.
    for (const char* id : {"1", "3"})
        EXPECT_EQ(run(std::string("show ") + id).code, 0) << id;
}

// A run the program joined under way (it started during the run) carries the flag "joined under
// way" wherever runs are listed, as the other flags; the others carry none.
TEST_F(KonsivoRuns, AJoinedRunIsFlaggedWhereverRunsAreListed)
{
    {
        HistoryStore store(db, HistoryStore::Mode::ReadWrite);
        MeasurementRun r = *store.run(3);
        r.startUtcMs += 3600000;
        r.joined = true;
        r.marks[0] = {};  // the first time mark came before the needle caught up
        EXPECT_EQ(store.insertRun(r), 4);
    }
    const Result csv = run("list --format csv --from 2026-12-23");
    EXPECT_EQ(csv.out.substr(csv.out.find('\n') + 1),
              "3,2026-12-23T13:00:00+01:00,2,B-7,C25/30,3,\"2,5\","
              "84°/10s,10,84,70°/30s,30,70,85°/35s,35,85,\n"
              "4,2026-12-23T14:00:00+01:00,2,B-7,C25/30,3,\"2,5\","
              ",,,70°/30s,30,70,85°/35s,35,85,joined under way\n")
        << csv.err;
    const Result table = run("list --from 2026-12-23");
    EXPECT_NE(table.out.find("-            70°/30s      85°/35s   joined under way\n"),
              std::string::npos)
        << table.out;
    EXPECT_NE(run("list --format json --from 2026-12-23").out.find("\"historyId\":4,"),
              std::string::npos);
    EXPECT_NE(
        run("list --format json --from 2026-12-23").out.find("\"flags\":[\"joined under way\"]"),
        std::string::npos);
    EXPECT_NE(run("show 4").out.find("\nflags: joined under way\n"), std::string::npos)
        << run("show 4").out;
    EXPECT_NE(run("show 3").out.find("\nflags: \n"), std::string::npos) << run("show 3").out;
    const Result exported = run("export --format csv --from 2026-12-23");
    EXPECT_NE(exported.out.find(",joined under way,"), std::string::npos) << exported.out;
    EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 3);
    const std::string pdf = dir.file("r.pdf");
    ASSERT_EQ(run("report --from 2026-12-23 --out " + shellQuoted(pdf)).code, 0);
    const std::vector<std::string> pages = reportText(pdf, dir.file("r.txt"));
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages.back().find("– 70°/30s 85°/35s outside: time mark 2; joined under way"),
              std::string::npos)
        << pages.back();
}

// A database made by an import (the one before deleted) gives no id that a file made before gave:
// its ids begin at the time it was made in milliseconds, as the program's own new files do.
TEST_F(KonsivoRuns, AnImportIntoANewFileGivesNoIdAnEarlierFileGave)
{
    const std::string runs = dir.file("runs");
    std::filesystem::create_directory(runs);
    for (const char* stem : {"20261220-080000-000-class1", "20261220-090000-000-class2"})
        writeFile(runs + "/" + stem + ".csv",
                  "kind,seconds,value,text\npoint,0,5,\nT1,,,\nT2,0,5,5\xC2\xB0/0s\nT3,,,\n");
    const std::int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    const std::string made = dir.file("made.sqlite");
    const Result r = runAs(std::string(KONSIVO_BIN_DIR) + "/konsivo-runs --db " +
                           shellQuoted(made) + " import " + shellQuoted(runs));
    ASSERT_EQ(r.out, "imported 2 runs\n") << r.err;
    HistoryStore store(made, HistoryStore::Mode::ReadOnly);
    const std::vector<MeasurementRun> rows = store.runs({});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GE(rows[0].id, before);
    EXPECT_EQ(rows[1].id, rows[0].id + 1);
    // Into a file that is there the ids go on from its own.
    const Result more = run("import " + shellQuoted(runs));
    EXPECT_EQ(more.out, "imported 2 runs\n") << more.err;
    EXPECT_EQ(run("show 5").out.rfind("run: 5\n", 0), 0u);
}

}  // namespace
}  // namespace konsivo
