// konsivo-runs as a user runs it, against a small database: the outputs of list, show and
// export as tables of cases, the report through pdftoppm, and bad input (one line on stderr,
// exit 2, nothing written).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct Result {
    int code = -1;
    std::string out, err;
};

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
        HistoryStore store(db, HistoryStore::Mode::ReadWrite);
        // Two recipes, two orders, two classes; times in UTC at noon so that no local day cuts
        // them.
        add(store, Dec22 + 12 * 3600000LL, "C25/30", "A-1234", 2, 85, {83, 86, 84});
        add(store, Dec22 + 13 * 3600000LL, "C30/37", "B-7", 3, 90, {80, 99, 88});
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
                              "\"T2\":{\"text\":\"99°/35s\",\"value\":99,\"seconds\":35}",
                              "\"T3\":{\"text\":\"88°/30s\",\"value\":88,", "\"flags\":[]}"})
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
        {"list --from 2026-12-23 --to 2026-12-22", "is not before"},
        {"list --class 7", "bad class 7"},
        {"list --format xml", "unknown format xml"},
        {"list --colour", "Unknown option 'colour'"},
        {"frobnicate", "unknown command frobnicate"},
        {"--db " + shellQuoted(dir.file("missing.sqlite")) + " list", "no history database"},
        {"--db " + shellQuoted(dir.file("damaged.sqlite")) + " list", "damaged.sqlite: "},
        {"--db " + shellQuoted(dir.file("foreign.sqlite")) + " list",
         "foreign.sqlite is no history"},
        {"--db " + shellQuoted(dir.file("row.sqlite")) + " show 2", "row.sqlite: "},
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
}

// The report's pages through poppler: one a group, and on the first the red level line of the
// overlay at the class's level, across the graph.
TEST_F(KonsivoRuns, TheReportHasAPageAGroupWithTheLevelLineOfTheOverlay)
{
    const std::string pdf = dir.file("r.pdf");
    struct Case {
        const char* by;
        int pages;
    };
    for (const Case& c : {Case{"recipe", 2}, Case{"order", 2}, Case{"class", 2}, Case{"day", 2}}) {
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

    // The first page of --by recipe (C25/30, class 2, level 85) as a PPM to read pixels from.
    std::filesystem::remove(pdf);
    ASSERT_EQ(run("report --out " + shellQuoted(pdf)).code, 0);
    const std::string ppm = dir.file("page");
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 50 -f 1 -l 1 " + shellQuoted(pdf) + " " + shellQuoted(ppm)).c_str()),
        0);
    std::ifstream in(ppm + "-1.ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    ASSERT_EQ(magic, "P6");
    std::vector<unsigned char> px(std::size_t(w) * std::size_t(h) * 3);
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    auto red = [&](int x, int y) {
        const unsigned char* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
        return p[0] > 200 && p[1] < 80 && p[2] < 80;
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
}

}  // namespace
}  // namespace konsivo
