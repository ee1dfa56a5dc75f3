// Run record files without a plant: the CSV text, the names and their order, pruning to the
// newest, and the [Records] key of the main INI file.

#include "records/record_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "records/records_ini.h"
#include "run/batch_text.h"
#include "run/run_csv.h"
#include "run/utc_time.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using namespace std::chrono;
using konsivo::test::TempDir;
using konsivo::test::writeFile;

// system_clock counts in UTC, so the expected names and texts do not depend on the time zone of
// the machine.
system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms)
{
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
        milliseconds{ms};
}

// A directory is listed in no particular order, so the names are sorted before they are compared.
// Subdirectories are listed too, which lets a test see that one was left alone.
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The CSV's header line, points and marks, without the lines of the run's batch and settings.
std::string body(const std::string& csv)
{
    std::string out;
    std::size_t at = 0;
    while (at < csv.size()) {
        const std::size_t end = csv.find('\n', at);
        const std::string line = csv.substr(at, end - at + 1);
        at = end + 1;
        const std::string kind = line.substr(0, line.find(','));
        static const std::set<std::string> headerKinds = {"format",
                                                          "start",
                                                          "end",
                                                          "class",
                                                          "level",
                                                          "time_control_1",
                                                          "time_control_2",
                                                          "joined",
                                                          "order_code",
                                                          "recipe_code",
                                                          "batch_state",
                                                          "batch_volume",
                                                          "correction_name",
                                                          "correction_factor"};
        if (!headerKinds.count(kind))
            out += line;
    }
    return out;
}

TEST(RunCsv, PointsThenThreeMarkLinesWithUtf8Texts)
{
    MeasurementRun r;
    r.degree = 2;
    r.points = {{0, 12}, {0, -3}, {1, 2147483647}};
    r.marks[0] = {true, 10, 57, "57\xC2\xB0/10s"};
    r.marks[2] = {true, 20, -5, "-5\xC2\xB0/20s"};
    EXPECT_EQ(body(runCsv(r)),
              "kind,seconds,value,text\n"
              "point,0,12,\n"
              "point,0,-3,\n"
              "point,1,2147483647,\n"
              "T1,10,57,57\xC2\xB0/10s\n"
              "T2,,,\n"
              "T3,20,-5,-5\xC2\xB0/20s\n");

    // Before the first point, with no mark: still the header and the three mark lines.
    EXPECT_EQ(body(runCsv(MeasurementRun{})), "kind,seconds,value,text\nT1,,,\nT2,,,\nT3,,,\n");
}

// The 128 hex digits of a block, as the test expects them.
std::string hexOf(const std::string& block)
{
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (char c : block) {
        // The cast keeps bytes from 0x80 up positive where char is signed; without it they would
        // index outside the digits. 0xB0 gives "b0".
        h += digits[static_cast<unsigned char>(c) >> 4];
        h += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return h;
}

// Fills a text up with zeros to the fixed size of a batch block, which also gives it the
// terminator that marks it as text.
std::string padded(const std::string& bytes)
{
    std::string block = bytes;
    block.resize(BatchBlockSize, '\0');
    return block;
}

TEST(RunCsv, HeaderLinesCarryTheVersionTheBatchAndTheSettingsOfTheStart)
{
    MeasurementRun r;
    r.startUtcMs = utcMs(utc(2026, 12, 22, 14, 5, 12, 250));
    r.endUtcMs = utcMs(utc(2026, 12, 22, 14, 6, 48, 0));
    r.degree = 2;
    r.level = 85;
    r.timeControl1 = 10;
    r.timeControl2 = 30;
    r.orderCode = padded("A-1234");
    r.recipeCode = padded("C25/30 \xB0");  // Windows-1252: shown in UTF-8
    r.batchState = std::string(BatchBlockSize, '\x01');  // no text: hex
    // batchVolume never read: empty
    r.corrections[0] = {"Sand", "1.05"};
    r.corrections[7] = {"Kies, grob", "0,95"};
    const std::string csv = runCsv(r);
    const std::string expectedStart = "kind,seconds,value,text\n"
                                      "format,,3,konsivo run record\n"
                                      "start,,,2026-12-22T14:05:12.250Z\n"
                                      "end,,,2026-12-22T14:06:48.000Z\n"
                                      "class,,2,\n"
                                      "level,,85,\n"
                                      "time_control_1,,10,\n"
                                      "time_control_2,,30,\n"
                                      "joined,,0,\n"
                                      "order_code,,,A-1234\n"
                                      "recipe_code,,,C25/30 \xC2\xB0\n"
                                      "batch_state,,," +
        hexOf(r.batchState) +
        "\n"
        "batch_volume,,,\n"
        "correction_name,1,,Sand\n"
        "correction_factor,1,,1.05\n"
        "correction_name,2,,\n";
    EXPECT_EQ(csv.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(csv.find("correction_name,8,,\"Kies, grob\"\ncorrection_factor,8,,\"0,95\"\nT1,,,\n"),
              std::string::npos)
        << csv;
}

TEST(BatchText, TextWhenZeroTerminatedAndPrintableHexOtherwiseAndBack)
{
    struct Case {
        std::string block;
        std::string shown;
    };
    const std::string junkAfterEnd = padded(std::string("12.5\0junk", 9));
    const std::string ones(64, '\x01');
    const std::string letters(64, 'A');  // no terminator: no text
    const std::string tab = padded("a\tb");
    const std::string undefined = padded("\x81");
    const Case cases[] = {
        {"", ""},
        {padded("A-1234"), "A-1234"},
        {junkAfterEnd, "12.5"},  // what follows the terminator is the plant's, not shown
        {padded("\xB0\x80"), "\xC2\xB0\xE2\x82\xAC"},
        {padded(""), ""},
        {ones, hexOf(ones)},
        {letters, hexOf(letters)},
        {tab, hexOf(tab)},
        {undefined, hexOf(undefined)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batchText(c.block), c.shown) << hexOf(c.block);
    EXPECT_EQ(hexOf(ones).size(), 128u);

    // Back from what is shown: hex gives the very bytes, a text its bytes padded with zeros.
    EXPECT_EQ(batchBlockOfText(hexOf(ones)), ones);
    EXPECT_EQ(batchBlockOfText(hexOf(tab)), tab);
    EXPECT_EQ(batchBlockOfText("A-1234"), padded("A-1234"));
    EXPECT_EQ(batchBlockOfText("\xC2\xB0"), padded("\xB0"));
    EXPECT_EQ(batchBlockOfText(""), std::string());
    EXPECT_FALSE(batchBlockOfText(std::string(64, 'x')));  // no room for the terminator
    EXPECT_FALSE(batchBlockOfText("\xE2\x82"));  // no UTF-8
}

TEST(RunCsv, TextsAreQuotedWhenTheyHoldSeparatorsOrQuotes)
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
        MeasurementRun r;
        r.marks[1] = {true, 1, 2, c.text};
        EXPECT_EQ(body(runCsv(r)),
                  std::string("kind,seconds,value,text\nT1,,,\nT2,1,2,") + c.field + "\nT3,,,\n")
            << c.text;
    }
}

TEST(RecordNames, StemIsTheStartInUtcWithTheClass)
{
    EXPECT_EQ(recordBaseStem(utcMs(utc(2026, 12, 22, 14, 5, 12, 250)), 2),
              "20261222-140512-250-class2");
    EXPECT_EQ(recordBaseStem(utcMs(utc(1999, 1, 2, 3, 4, 5, 6)), 4), "19990102-030405-006-class4");
    // The milliseconds are cut, not rounded: a record started at .9996 s is still in that second.
    EXPECT_EQ(recordBaseStem(utcMs(utc(2030, 6, 30, 23, 59, 59, 999) + microseconds{600}), 1),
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
        const std::optional<std::string> stem = recordStemOf(c.name);
        if (c.stem)
            EXPECT_EQ(stem, std::optional<std::string>(c.stem)) << c.name;
        else
            EXPECT_FALSE(stem) << c.name;
    }
}

TEST(RecordNames, OrderIsTimeThenCollisionNumber)
{
    const std::vector<std::string> ordered = {
        "20251231-235959-999-class4",    "20260101-000000-000-class1",
        "20260101-000000-000-class1-2",  "20260101-000000-000-class1-9",
        "20260101-000000-000-class1-10",  // after -9, although "1" sorts before "9"
        "20260101-000000-001-class1",
    };
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(recordStemBefore(ordered[i], ordered[j]), i < j)
                << ordered[i] << " against " << ordered[j];
}

TEST(RecordNames, ATakenStemGetsTheNextFreeNumber)
{
    TempDir dir;
    const std::string d = dir.path() + "/";
    const std::string base = "20260101-000000-000-class1";
    EXPECT_EQ(freeRecordStem(d, base), base);
    writeFile(d + base + ".png", "x");  // half a pair still takes the name
    EXPECT_EQ(freeRecordStem(d, base), base + "-2");
    writeFile(d + base + "-2.csv", "x");
    EXPECT_EQ(freeRecordStem(d, base), base + "-3");
}

std::string stemAt(int n)
{
    // n minutes after midnight, 1 January 2020: stems that sort as n does.
    return recordBaseStem(utcMs(utc(2020, 1, 1, 0, 0, 0, 0) + minutes{n}), 2);
}

TEST(pruneRecords, KeepsTheNewestPairsAndOnlyTouchesRecordFiles)
{
    struct Case {
        const char* why;
        int existing;  // pairs stemAt(0) .. stemAt(existing - 1)
        int keep;
        int own;  // the record just written: stemAt(own)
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

        EXPECT_FALSE(pruneRecords(d, c.keep, stemAt(c.own)));

        std::vector<std::string> want = {"archive", "notes.txt"};
        for (int i : c.left) {
            want.push_back(stemAt(i) + ".csv");
            want.push_back(stemAt(i) + ".png");
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(namesIn(dir.path()), want);
    }
}

TEST(pruneRecords, HalfPairsCountAsRecordsAndStaleTemporariesGo)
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

    EXPECT_FALSE(pruneRecords(d, 2, stemAt(2)));
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{".hidden", stemAt(1) + ".csv", stemAt(1) + ".png",
                                        stemAt(2) + ".csv", stemAt(2) + ".png"}));
}

TEST(pruneRecords, AThousandRecordsStayAThousand)
{
    TempDir dir;
    const std::string d = dir.path() + "/";
    for (int i = 0; i <= 1000; ++i) {
        writeFile(d + stemAt(i) + ".csv", "c");
        writeFile(d + stemAt(i) + ".png", "p");
    }
    EXPECT_FALSE(pruneRecords(d, 1000, stemAt(1000)));
    const std::vector<std::string> names = namesIn(dir.path());
    ASSERT_EQ(names.size(), 2000u);
    EXPECT_EQ(names.front(), stemAt(1) + ".csv");
    EXPECT_EQ(names.back(), stemAt(1000) + ".png");
}

TEST(pruneRecords, AMissingDirectoryIsAFault)
{
    TempDir dir;
    const std::optional<RecordFault> fault = pruneRecords(dir.file("none/"), 3, "x");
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
        EXPECT_EQ(readRecordsKeep(ini), c.keep) << (c.ini ? c.ini : "no file");
    }
}

}  // namespace
}  // namespace konsivo
