// Run record files without a plant: the CSV text, the names and their order, pruning to the
// newest, and the [Records] key of the main INI file.

#include "records/record_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "records/records_ini.h"
#include "records/run_record.h"

namespace konsivo {
namespace {

using namespace std::chrono;
using konsivo::test::TempDir;
using konsivo::test::writeFile;

system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms)
{
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
           milliseconds{ms};
}

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RunRecordCsv, PointsThenThreeMarkLinesWithUtf8Texts)
{
    RunRecord r;
    r.degree = 2;
    r.points = {{0, 12}, {0, -3}, {1, 2147483647}};
    r.marks[0] = {true, 10, 57, "57\xB0/10s"};
    r.marks[2] = {true, 20, -5, "-5\xB0/20s"};
    EXPECT_EQ(RunRecordCsv(r),
              "kind,seconds,value,text\n"
              "point,0,12,\n"
              "point,0,-3,\n"
              "point,1,2147483647,\n"
              "T1,10,57,57\xC2\xB0/10s\n"
              "T2,,,\n"
              "T3,20,-5,-5\xC2\xB0/20s\n");

    // Before the first point, with no mark: still the header and the three mark lines.
    EXPECT_EQ(RunRecordCsv(RunRecord{}), "kind,seconds,value,text\nT1,,,\nT2,,,\nT3,,,\n");
}

TEST(RunRecordCsv, TextsAreQuotedWhenTheyHoldSeparatorsOrQuotes)
{
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        RunRecord r;
        r.marks[1] = {true, 1, 2, c.text};
        EXPECT_EQ(RunRecordCsv(r), std::string("kind,seconds,value,text\nT1,,,\nT2,1,2,") +
                                       c.field + "\nT3,,,\n")
            << c.text;
    }
}

TEST(RecordNames, StemIsTheStartInUtcWithTheClass)
{
    EXPECT_EQ(RecordBaseStem(utc(2026, 12, 22, 14, 5, 12, 250), 2), "20261222-140512-250-class2");
    EXPECT_EQ(RecordBaseStem(utc(1999, 1, 2, 3, 4, 5, 6), 4), "19990102-030405-006-class4");
    // The milliseconds are cut, not rounded: a record started at .9996 s is still in that second.
    EXPECT_EQ(RecordBaseStem(utc(2030, 6, 30, 23, 59, 59, 999) + microseconds{600}, 1),
              "20300630-235959-999-class1");
}

TEST(RecordNames, OnlyRecordFilesHaveAStem)
{
    struct Case {
        const char* name;
        const char* stem;  // nullptr: not a record file
    };
    const Case cases[] = {
        {"20261222-140512-250-class2.csv", "20261222-140512-250-class2"},
        {"20261222-140512-250-class2.png", "20261222-140512-250-class2"},
        {"20261222-140512-250-class2-12.csv", "20261222-140512-250-class2-12"},
        {"20261222-140512-250-class2.txt", nullptr},
        {"20261222-140512-250-class.csv", nullptr},
        {"20261222-140512-25-class2.csv", nullptr},
        {"2026122a-140512-250-class2.csv", nullptr},
        {"20261222-140512-250-class2-.csv", nullptr},
        {".20261222-140512-250-class2.csv.Ab12Cd", nullptr},
        {"notes.csv", nullptr},
        {".csv", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> stem = RecordStemOf(c.name);
        if (c.stem)
            EXPECT_EQ(stem, std::optional<std::string>(c.stem)) << c.name;
        else
            EXPECT_FALSE(stem) << c.name;
    }
}

TEST(RecordNames, OrderIsTimeThenCollisionNumber)
{
    const std::vector<std::string> ordered = {
        "20251231-235959-999-class4",
        "20260101-000000-000-class1",
        "20260101-000000-000-class1-2",
        "20260101-000000-000-class1-9",
        "20260101-000000-000-class1-10",  // after -9, although "1" sorts before "9"
        "20260101-000000-001-class1",
    };
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(RecordStemBefore(ordered[i], ordered[j]), i < j)
                << ordered[i] << " against " << ordered[j];
}

TEST(RecordNames, ATakenStemGetsTheNextFreeNumber)
{
    TempDir dir;
    const std::string d = dir.path() + "/";
    const std::string base = "20260101-000000-000-class1";
    EXPECT_EQ(FreeRecordStem(d, base), base);
    writeFile(d + base + ".png", "x");  // half a pair still takes the name
    EXPECT_EQ(FreeRecordStem(d, base), base + "-2");
    writeFile(d + base + "-2.csv", "x");
    EXPECT_EQ(FreeRecordStem(d, base), base + "-3");
}

std::string stemAt(int n)
{
    // n minutes after midnight, 1 January 2020: stems that sort as n does.
    return RecordBaseStem(utc(2020, 1, 1, 0, 0, 0, 0) + minutes{n}, 2);
}

TEST(PruneRecords, KeepsTheNewestPairsAndOnlyTouchesRecordFiles)
{
    struct Case {
        const char* why;
        int existing;   // pairs stemAt(0) .. stemAt(existing - 1)
        int keep;
        int own;        // the record just written: stemAt(own)
        std::vector<int> left;
    };
    const Case cases[] = {
        {"under the count nothing goes", 3, 5, 3, {0, 1, 2, 3}},
        {"the oldest go first", 5, 3, 5, {3, 4, 5}},
        {"keep 1 leaves only the record just written", 4, 1, 4, {4}},
        // The clock went back: the new record sorts first, but it is never the one to go.
        {"the record just written stays whatever its name", 4, 2, -1, {-1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        const std::string d = dir.path() + "/";
        for (int i = 0; i < c.existing; ++i) {
            writeFile(d + stemAt(i) + ".csv", "c");
            writeFile(d + stemAt(i) + ".png", "p");
        }
        writeFile(d + stemAt(c.own) + ".csv", "c");
        writeFile(d + stemAt(c.own) + ".png", "p");
        writeFile(d + "notes.txt", "the operator's own file");
        std::filesystem::create_directory(d + "archive");

        EXPECT_FALSE(PruneRecords(d, c.keep, stemAt(c.own)));

        std::vector<std::string> want = {"archive", "notes.txt"};
        for (int i : c.left) {
            want.push_back(stemAt(i) + ".csv");
            want.push_back(stemAt(i) + ".png");
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(namesIn(dir.path()), want);
    }
}

TEST(PruneRecords, HalfPairsCountAsRecordsAndStaleTemporariesGo)
{
    TempDir dir;
    const std::string d = dir.path() + "/";
    writeFile(d + stemAt(0) + ".png", "a write cut short after the image");
    writeFile(d + stemAt(1) + ".csv", "c");
    writeFile(d + stemAt(1) + ".png", "p");
    writeFile(d + stemAt(2) + ".csv", "c");
    writeFile(d + stemAt(2) + ".png", "p");
    writeFile(d + "." + stemAt(2) + ".csv.Xy12Zq", "half");
    writeFile(d + "." + stemAt(2) + ".png.tmp", "half");
    writeFile(d + ".hidden", "not ours");

    EXPECT_FALSE(PruneRecords(d, 2, stemAt(2)));
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{".hidden", stemAt(1) + ".csv", stemAt(1) + ".png",
                                        stemAt(2) + ".csv", stemAt(2) + ".png"}));
}

TEST(PruneRecords, AThousandRecordsStayAThousand)
{
    TempDir dir;
    const std::string d = dir.path() + "/";
    for (int i = 0; i <= 1000; ++i) {
        writeFile(d + stemAt(i) + ".csv", "c");
        writeFile(d + stemAt(i) + ".png", "p");
    }
    EXPECT_FALSE(PruneRecords(d, 1000, stemAt(1000)));
    const std::vector<std::string> names = namesIn(dir.path());
    ASSERT_EQ(names.size(), 2000u);
    EXPECT_EQ(names.front(), stemAt(1) + ".csv");
    EXPECT_EQ(names.back(), stemAt(1000) + ".png");
}

TEST(PruneRecords, AMissingDirectoryIsAFault)
{
    TempDir dir;
    const std::optional<RecordFault> fault = PruneRecords(dir.file("none/"), 3, "x");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->path, dir.file("none/"));
    EXPECT_EQ(fault->reason, std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST(RecordsKeep, ReadFromTheMainIniFile)
{
    struct Case {
        const char* ini;  // nullptr: no file
        std::int32_t keep;
    };
    const Case cases[] = {
        {nullptr, 1000},
        {"[General]\r\nStatusFilePath=x\r\n", 1000},
        {"[Records]\r\n", 1000},
        {"[Records]\r\nKeep=\r\n", 1000},
        {"[Records]\r\nKeep=many\r\n", 1000},
        {"[Records]\r\nKeep=12abc\r\n", 1000},
        {"[Records]\r\nKeep=5\r\n", 5},
        {"[records]\r\nkeep=7\r\n", 7},  // names match without regard to case
        {"[Records]\r\nKeep=0\r\n", 0},
        {"[Records]\r\nKeep=-3\r\n", 0},
        {"[Records]\r\nKeep=$10\r\n", 16},
        {"[Records]\r\nKeep=2147483647\r\n", 2147483647},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string ini = dir.file("konsivo.ini");
        if (c.ini)
            writeFile(ini, c.ini);
        EXPECT_EQ(ReadRecordsKeep(ini), c.keep) << (c.ini ? c.ini : "no file");
    }
}

}  // namespace
}  // namespace konsivo
