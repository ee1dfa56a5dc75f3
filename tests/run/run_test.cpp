// The run's own room: a record's CSV read back is the run that was written, a damaged one says
// why, the times read what they write, the mark names go both ways, and the JSON form is valid
// JSON whatever the texts hold.

#include <gtest/gtest.h>

#include <variant>

#include "run/batch_text.h"
#include "run/record_name.h"
#include "run/run.h"
#include "run/run_csv.h"
#include "run/run_json.h"
#include "run/utc_time.h"
#include "support/batch_blocks.h"
#include "support/json_read.h"

namespace konsivo {
namespace {

using konsivo::test::Json;
using konsivo::test::paddedBlock;

constexpr std::int64_t Start = 1798207200250;  // 2026-12-25 14:00:00.250 UTC

MeasurementRun sampleRun()
{
    MeasurementRun r;
    r.startUtcMs = Start;
    r.endUtcMs = Start + 96'000;
    r.degree = 2;
    r.level = 85;
    r.timeControl1 = 10;
    r.timeControl2 = 30;
    r.orderCode = paddedBlock("A-1234");
    r.recipeCode = paddedBlock("C25/30 \xB0");
    r.batchState = std::string(BatchBlockSize, '\x01');  // no text: hex
    r.corrections[0] = {"Sand, fein", "1.05"};
    r.corrections[7] = {"Kies \"grob\"", "0,95"};
    r.points = {{0, 12}, {0, -3}, {1, 2147483647}, {95, 80}};
    r.mark(RunMarkKind::T1) = {true, 10, 57, "57\xC2\xB0/10s"};
    r.mark(RunMarkKind::T2) = {true, 95, 80, "80\xC2\xB0/95s"};
    r.recordStem = recordBaseStem(Start, 2) + "-3";
    return r;
}

TEST(RunCsv, WhatIsWrittenIsReadBackFieldForField)
{
    const MeasurementRun run = sampleRun();
    std::variant<MeasurementRun, std::string> back = readRunCsv(runCsv(run), run.recordStem);
    ASSERT_TRUE(std::holds_alternative<MeasurementRun>(back)) << std::get<std::string>(back);
    EXPECT_EQ(std::get<MeasurementRun>(back), run);

    // CR LF line ends read as LF ones.
    std::string crlf;
    for (char c : runCsv(run))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    back = readRunCsv(crlf, run.recordStem);
    ASSERT_TRUE(std::holds_alternative<MeasurementRun>(back));
    EXPECT_EQ(std::get<MeasurementRun>(back), run);
}

TEST(RunCsv, AVersionOneRecordTakesItsStartAndClassFromItsName)
{
    const std::string stem = "20261222-140512-250-class3";
    const auto back = readRunCsv("kind,seconds,value,text\npoint,0,12,\npoint,40,60,\n"
                                 "T1,10,57,57°/10s\nT2,,,\nT3,,,\n",
                                 stem);
    ASSERT_TRUE(std::holds_alternative<MeasurementRun>(back)) << std::get<std::string>(back);
    const MeasurementRun& run = std::get<MeasurementRun>(back);
    EXPECT_EQ(utcText(run.startUtcMs), "2026-12-22T14:05:12.250Z");
    EXPECT_EQ(run.endUtcMs, run.startUtcMs + 40'000) << "at its last point";
    EXPECT_EQ(run.degree, 3);
    EXPECT_FALSE(run.level) << "a record of format 1 kept no level: it has none, not 0";
    EXPECT_EQ(run.mark(RunMarkKind::T1).text, "57°/10s");
    EXPECT_FALSE(run.mark(RunMarkKind::T2).taken);
    EXPECT_EQ(run.recordStem, stem);
}

// A run without a level keeps none through its record: an empty level line, read back as none.
TEST(RunCsv, ARunWithoutALevelKeepsNone)
{
    MeasurementRun run;
    run.startUtcMs = 1797948312250LL;
    run.endUtcMs = run.startUtcMs + 96'000;
    run.degree = 2;
    const std::string csv = runCsv(run);
    EXPECT_NE(csv.find("\nlevel,,,\n"), std::string::npos) << csv;
    const auto back = readRunCsv(csv, "20261222-140512-250-class2");
    ASSERT_TRUE(std::holds_alternative<MeasurementRun>(back)) << std::get<std::string>(back);
    EXPECT_FALSE(std::get<MeasurementRun>(back).level);
    run.level = 0;
    const auto zero = readRunCsv(runCsv(run), "20261222-140512-250-class2");
    EXPECT_EQ(std::get<MeasurementRun>(zero).level, 0) << "level 0 is a level";
}

// A run joined under way keeps its flag through its record; a record of an older format (no joined
// line) is of a run whose start was seen.
TEST(RunCsv, AJoinedRunKeepsItsFlagAndAnOlderRecordIsNotJoined)
{
    const std::string stem = "20261222-140512-250-class2";
    MeasurementRun run;
    run.startUtcMs = 1797948312250LL;
    run.endUtcMs = run.startUtcMs + 96'000;
    run.degree = 2;
    run.recordStem = stem;
    for (const bool joined : {true, false}) {
        run.joined = joined;
        const std::string csv = runCsv(run);
        EXPECT_NE(csv.find(joined ? "\njoined,,1,\n" : "\njoined,,0,\n"), std::string::npos) << csv;
        const auto back = readRunCsv(csv, stem);
        ASSERT_TRUE(std::holds_alternative<MeasurementRun>(back)) << std::get<std::string>(back);
        EXPECT_EQ(std::get<MeasurementRun>(back), run);
    }
    const auto older = readRunCsv("kind,seconds,value,text\nformat,,2,konsivo run record\n"
                                  "class,,2,\npoint,0,5,\nT1,,,\nT2,,,\nT3,,,\n",
                                  stem);
    ASSERT_TRUE(std::holds_alternative<MeasurementRun>(older)) << std::get<std::string>(older);
    EXPECT_FALSE(std::get<MeasurementRun>(older).joined);
    EXPECT_EQ(std::get<std::string>(readRunCsv("kind,seconds,value,text\njoined,,yes,\n", stem)),
              "bad joined \"yes\"");
}

TEST(RunCsv, ADamagedRecordSaysWhy)
{
    const std::string stem = "20261222-140512-250-class3";
    const std::string header = "kind,seconds,value,text\n";
    struct Case {
        std::string text, stem, why;
    };
    const Case cases[] = {
        {"", stem, "no run record"},
        {"kind,seconds\n", stem, "no run record"},
        {header + "point,1,\"open\n", stem, "no run record"},
        {header + "point,x,1,\n", stem, "bad seconds \"x\""},
        {header + "point,1,99999999999,\n", stem, "bad value \"99999999999\""},
        {header + "point,1,2\n", stem, "line 2 has 3 fields"},
        {header + "start,,,2026-12-22 14:05\n", stem, "bad time 2026-12-22 14:05"},
        {header + "order_code,,," + std::string(64, 'x') + "\n", stem,
         "bad batch field " + std::string(64, 'x')},
        {header + "correction_name,9,,Sand\n", stem, "bad correction row 9"},
        {header, "20261399-140512-250-class3", "bad name"},
    };
    for (const Case& c : cases) {
        const auto back = readRunCsv(c.text, c.stem);
        ASSERT_TRUE(std::holds_alternative<std::string>(back)) << c.text;
        EXPECT_EQ(std::get<std::string>(back), c.why) << c.text;
    }
    // Kinds of a later version are skipped.
    EXPECT_TRUE(std::holds_alternative<MeasurementRun>(readRunCsv(header + "later,1,2,x\n", stem)));
}

TEST(UtcTime, TextsReadWhatTheyWriteAndOffsetsCount)
{
    for (std::int64_t ms : {std::int64_t{0}, Start, std::int64_t{951782400999}})
        EXPECT_EQ(parseUtcText(utcText(ms)), ms) << utcText(ms);
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    const Case cases[] = {
        {"2026-12-25T14:00:00.250Z", Start},
        {"2026-12-25T14:00:00.25Z", Start},
        {"2026-12-25T14:00:00.2509Z", Start},  // below the millisecond: cut
        {"2026-12-25T14:00:00Z", Start - 250},
        {"2026-12-25T15:30:00.250+01:30", Start},
        {"2026-12-25T12:00:00.250-02:00", Start},
        {"2026-12-25T14:00:00.250", std::nullopt},  // no zone: no instant
        {"2026-02-30T14:00:00Z", std::nullopt},
        {"2026-12-25T24:00:00Z", std::nullopt},
        {"2026-12-25T14:00:00.Z", std::nullopt},
        {"2026-12-25T14:00:00Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseUtcText(c.text), c.ms) << c.text;
}

TEST(RunMarks, NamesGoBothWays)
{
    for (RunMarkKind kind : RunMarkKinds)
        EXPECT_EQ(markKindOf(markName(kind)), kind);
    EXPECT_STREQ(markName(RunMarkKind::T2), "T2");
    EXPECT_FALSE(markKindOf("t1"));
    EXPECT_FALSE(markKindOf("T4"));
}

Json parsed(const std::string& text)
{
    const Json o = test::jsonOf(text);
    EXPECT_TRUE(o.isObject()) << text;
    return o;
}

TEST(RunJson, EveryTextIsValidJsonAndBadUtf8BecomesTheReplacementCharacter)
{
    struct Case {
        std::string text;
        std::string read;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"quote \" and \\ back", "quote \" and \\ back"},
        {"tab\tline\nreturn\r\x01\x1F\x7F", "tab\tline\nreturn\r\x01\x1F\x7F"},
        {"57\xC2\xB0 \xE2\x82\xAC \xF0\x9F\x98\x80", "57° € 😀"},
        {"bad \xB0 end", "bad \xEF\xBF\xBD end"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        MeasurementRun run = sampleRun();
        run.mark(RunMarkKind::T3) = {true, 30, 70, c.text};
        run.corrections[3].name = c.text;
        const Json o = parsed(runJson(run));
        EXPECT_EQ(o["marks"]["timeMark2"]["text"].text(), c.read) << c.text;
        EXPECT_EQ(o["corrections"][3]["name"].text(), c.read) << c.text;
    }
}

TEST(RunJson, TheFormHoldsEveryFieldAndTheListLeavesOutThePoints)
{
    const MeasurementRun run = sampleRun();
    const Json o = parsed(runJson(run));
    EXPECT_FALSE(o.contains("schema"));
    EXPECT_EQ(o["runId"].text(), "2026-12-25T14:00:00.250Z");
    EXPECT_EQ(o["end"].text(), "2026-12-25T14:01:36.250Z");
    EXPECT_EQ(o["recipeCode"].text(), "C25/30 °");
    std::string hex;
    for (std::size_t i = 0; i < BatchBlockSize; ++i)
        hex += "01";
    EXPECT_EQ(o["batchState"].text(), hex);
    EXPECT_EQ(o["batchVolume"].text(), "");
    EXPECT_EQ(o["corrections"][7]["name"].text(), "Kies \"grob\"");
    EXPECT_EQ(o["points"][2].size(), 2u);
    EXPECT_EQ(o["points"][2][0].toInt(), 1);
    EXPECT_EQ(o["points"][2][1].toInt(), 2147483647);
    EXPECT_EQ(o["points"][1][1].toInt(), -3);
    EXPECT_EQ(o["record"].text(), run.recordStem);
    EXPECT_FALSE(o["joined"].boolean());
    MeasurementRun joined = run;
    joined.joined = true;
    EXPECT_TRUE(parsed(runJson(joined))["joined"].boolean()) << "a run joined under way says so";

    const Json listed = parsed(runJson(run, {3, false}));
    EXPECT_EQ(listed["schema"].toInt(), 3);
    EXPECT_FALSE(listed.contains("points"));
    EXPECT_EQ(listed.size(), o.size());
}

// The marks by name in the order a run takes them, whatever plant variable their text went to,
// with their numbers beside the text; a time mark after the end mark says so, one before it or
// at its second does not, and without an end mark nothing is after it.
TEST(RunJson, TheMarksByNameInTimeOrderWithTheTimeMarksAfterTheEndFlagged)
{
    struct Case {
        const char* what;
        std::optional<std::int32_t> t1, t3, end;  // seconds, none: not taken
        bool t1After, t3After;
    };
    const Case cases[] = {
        {"all in order", 10, 30, 40, false, false},
        {"time mark 2 after end", 10, 50, 35, false, true},
        {"both after end", 40, 50, 35, true, true},
        {"at the end's second", 10, 35, 35, false, false},
        {"no end mark", 10, 90, {}, false, false},
        {"none taken", {}, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasurementRun run = sampleRun();
        auto set = [&](RunMarkKind kind, std::optional<std::int32_t> seconds, std::int32_t value) {
            run.mark(kind) =
                seconds ? RunMark{true, *seconds, value, std::to_string(value) + "°"} : RunMark{};
        };
        set(RunMarkKind::T1, c.t1, 57);
        set(RunMarkKind::T3, c.t3, 70);
        set(RunMarkKind::T2, c.end, 85);
        EXPECT_EQ(markAfterEnd(run, RunMarkKind::T1), c.t1After);
        EXPECT_EQ(markAfterEnd(run, RunMarkKind::T3), c.t3After);
        EXPECT_FALSE(markAfterEnd(run, RunMarkKind::T2));

        const Json marks = parsed(runJson(run))["marks"];
        ASSERT_EQ(marks.keys(), (std::vector<std::string>{"timeMark1", "timeMark2", "endMark"}));
        struct Expected {
            const char* key;
            std::optional<std::int32_t> seconds;
            std::int64_t value;
            bool after;
        };
        const Expected expected[] = {{"timeMark1", c.t1, 57, c.t1After},
                                     {"timeMark2", c.t3, 70, c.t3After},
                                     {"endMark", c.end, 85, false}};
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.key);
            const Json& m = marks[e.key];
            if (!e.seconds) {
                EXPECT_TRUE(m.isNull());
                continue;
            }
            EXPECT_EQ(m["text"].text(), std::to_string(e.value) + "°");
            EXPECT_EQ(m["value"].toInt(), e.value);
            EXPECT_EQ(m["seconds"].toInt(), *e.seconds);
            if (std::string(e.key) == "endMark") {
                EXPECT_FALSE(m.contains("afterEnd"));
            } else {
                ASSERT_TRUE(m["afterEnd"].isBoolean());
                EXPECT_EQ(m["afterEnd"].boolean(), e.after);
            }
        }
    }
}

}  // namespace
}  // namespace konsivo
