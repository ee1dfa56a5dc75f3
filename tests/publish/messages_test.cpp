// The messages' JSON, read back as a consumer reads it.

#include "publish/messages.h"

#include <gtest/gtest.h>

#include "support/batch_blocks.h"
#include "support/json_read.h"

namespace konsivo {
namespace {

using konsivo::test::Json;
using konsivo::test::jsonOf;
using konsivo::test::paddedBlock;

Json parsed(const std::string& text)
{
    const Json o = jsonOf(text);
    EXPECT_TRUE(o.isObject()) << text;
    return o;
}

// The [seconds, value] pairs of "points".
std::vector<RunPoint> pointsOf(const Json& points)
{
    std::vector<RunPoint> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].size(), 2u);
        out.push_back({static_cast<std::int32_t>(points[i][0].toInt()),
                       static_cast<std::int32_t>(points[i][1].toInt())});
    }
    return out;
}

constexpr std::int64_t Start = 1798207200000;  // 2026-12-25 14:00:00.000 UTC

TEST(PublishMessages, MarkByName)
{
    // The plant variable each text goes to (T1, T3, T2) is not the name: the marks are named in
    // the order a run takes them, and a time mark says whether it came after the end mark.
    struct Case {
        RunMarkKind kind;
        bool afterEnd;
        const char* name;
    };
    const Case cases[] = {{RunMarkKind::T1, false, "timeMark1"},
                          {RunMarkKind::T3, false, "timeMark2"},
                          {RunMarkKind::T3, true, "timeMark2"},
                          {RunMarkKind::T2, false, "endMark"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json o =
            parsed(markMessage({c.kind, "57°/20s", 57, 20, Start, Start + 20250, c.afterEnd}));
        EXPECT_EQ(o["schema"].toInt(), 3);
        EXPECT_EQ(o["kind"].text(), c.name);
        EXPECT_EQ(o["text"].text(), "57°/20s");
        EXPECT_EQ(o["value"].toInt(), 57);
        EXPECT_EQ(o["seconds"].toInt(), 20);
        EXPECT_EQ(o["runId"].text(), "2026-12-25T14:00:00.000Z");
        EXPECT_EQ(o["time"].text(), "2026-12-25T14:00:20.250Z");
        if (isTimeMark(c.kind)) {
            ASSERT_TRUE(o["afterEnd"].isBoolean());
            EXPECT_EQ(o["afterEnd"].boolean(), c.afterEnd);
            EXPECT_EQ(o.size(), 8u);
        } else {
            EXPECT_EQ(o.size(), 7u) << "the end mark is never after the end";
        }
    }
    // The README's example, byte for byte.
    EXPECT_EQ(markMessage({RunMarkKind::T1, "57°/10s", 57, 10, 1798207200000 - 259200000,
                           1798207200000 - 259200000 + 10250}),
              "{\"schema\":3,\"kind\":\"timeMark1\",\"text\":\"57°/10s\",\"value\":57,"
              "\"seconds\":10,\"afterEnd\":false,\"runId\":\"2026-12-22T14:00:00.000Z\","
              "\"time\":\"2026-12-22T14:00:10.250Z\"}");
}

TEST(PublishMessages, Run)
{
    MeasurementRun run;
    run.id = 42;
    run.startUtcMs = Start;
    run.endUtcMs = Start + 32125;
    run.degree = 2;
    run.level = 85;
    run.timeControl1 = 10;
    run.timeControl2 = 20;
    run.orderCode = paddedBlock("ORDER-1002");
    run.recipeCode = paddedBlock("C25/30 F2");
    run.batchState = paddedBlock("mixing");
    run.batchVolume = paddedBlock("2.5 m\xB3");  // the plant's Windows-1252
    run.corrections[0] = {"Sand", "0.35"};
    run.corrections[1] = {"Kies", "1,20"};
    run.marks[0] = {true, 10, 57, "57°/10s"};
    run.marks[1] = {true, 30, 85, "85°/30s"};
    run.points = {{0, 0}, {0, 12}, {1, 13}, {24, 95}};
    run.recordStem = "20261225-140000-000-class2";
    const Json o = parsed(runMessage(run));
    EXPECT_EQ(o["schema"].toInt(), PublishSchemaVersion);
    EXPECT_EQ(o["runId"].text(), "2026-12-25T14:00:00.000Z");
    EXPECT_EQ(o["historyId"].toInt(), 42);
    EXPECT_EQ(o["start"].text(), "2026-12-25T14:00:00.000Z");
    EXPECT_EQ(o["end"].text(), "2026-12-25T14:00:32.125Z");
    EXPECT_EQ(o["class"].toInt(), 2);
    EXPECT_EQ(o["level"].toInt(), 85);
    EXPECT_EQ(o["joined"].isBoolean(), true);
    EXPECT_FALSE(o["joined"].boolean());
    EXPECT_EQ(o["timeControl1"].toInt(), 10);
    EXPECT_EQ(o["timeControl2"].toInt(), 20);
    EXPECT_EQ(o["orderCode"].text(), "ORDER-1002");
    EXPECT_EQ(o["recipeCode"].text(), "C25/30 F2");
    EXPECT_EQ(o["batchState"].text(), "mixing");
    EXPECT_EQ(o["batchVolume"].text(), "2.5 m³");
    const Json& corrections = o["corrections"];
    ASSERT_EQ(corrections.size(), 8u) << "every row, empty ones too";
    EXPECT_EQ(corrections[1]["name"].text(), "Kies");
    EXPECT_EQ(corrections[1]["factor"].text(), "1,20");
    EXPECT_EQ(corrections[7]["name"].text(), "");
    const Json& marks = o["marks"];
    EXPECT_EQ(marks.keys(), (std::vector<std::string>{"timeMark1", "timeMark2", "endMark"}))
        << "in the order a run takes them";
    EXPECT_EQ(marks["timeMark1"]["text"].text(), "57°/10s");
    EXPECT_EQ(marks["timeMark1"]["afterEnd"].isBoolean(), true);
    EXPECT_FALSE(marks["timeMark1"]["afterEnd"].boolean());
    EXPECT_EQ(marks["endMark"]["text"].text(), "85°/30s");
    EXPECT_EQ(marks["endMark"]["seconds"].toInt(), 30);
    EXPECT_EQ(marks["endMark"]["value"].toInt(), 85);
    EXPECT_TRUE(marks["timeMark2"].isNull());
    EXPECT_EQ(pointsOf(o["points"]), (std::vector<RunPoint>{{0, 0}, {0, 12}, {1, 13}, {24, 95}}));
    EXPECT_EQ(o["record"].text(), "20261225-140000-000-class2");
    EXPECT_EQ(o.size(), 18u) << "nothing else";
}

TEST(PublishMessages, State)
{
    struct Case {
        std::int32_t degree;
        std::optional<std::int64_t> klass;  // none: null
    };
    const Case cases[] = {{0, {}}, {1, 1}, {4, 4}, {128, {}}, {255, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degree);
        const Json o = parsed(stateMessage({61, c.degree != 0, c.degree, Start + 1000}));
        EXPECT_EQ(o["schema"].toInt(), PublishSchemaVersion);
        EXPECT_EQ(o["status"].text(), "online");
        EXPECT_EQ(o["time"].text(), "2026-12-25T14:00:01.000Z");
        EXPECT_EQ(o["value"].toInt(), 61);
        EXPECT_EQ(o["mixer"].text(), c.degree != 0 ? "on" : "off");
        if (c.klass)
            EXPECT_EQ(o["class"].integer(), c.klass);
        else
            EXPECT_TRUE(o["class"].isNull());
        EXPECT_EQ(o.size(), 6u);
    }
    // The README's examples, byte for byte.
    EXPECT_EQ(stateMessage({61, true, 2, 1798207200000 - 259200000 + 11000}),
              "{\"schema\":3,\"status\":\"online\",\"time\":\"2026-12-22T14:00:11.000Z\","
              "\"value\":61,\"mixer\":\"on\",\"class\":2}");
    EXPECT_EQ(offlineMessage(), "{\"schema\":3,\"status\":\"offline\"}");
    const Json online = parsed(onlineMessage(Start));
    EXPECT_EQ(online["status"].text(), "online");
    EXPECT_EQ(online["time"].text(), "2026-12-25T14:00:00.000Z");
    EXPECT_EQ(online.size(), 3u);
}

// The reader these checks stand on takes what a strict consumer takes, and nothing else.
TEST(PublishMessages, TheReaderRefusesWhatAStrictConsumerWould)
{
    for (const char* bad :
         {"", "{", "{\"a\":1,}", "{\"a\":1}x", "{\"a\":1,\"a\":2}", "[01]", "{\"a\":\"\x01\"}",
          "{\"a\":\"\\x\"}", "{\"a\":\"\\ud800\"}", "{a:1}", "[1.]", "nul"})
        EXPECT_FALSE(Json::parse(bad)) << bad;
    const std::optional<Json> good =
        Json::parse(" {\"t\":\"\\u00b0\\ud83d\\ude00\",\"n\":-12,\"f\":1.5e1,\"b\":true} ");
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)["t"].text(), "°😀");
    EXPECT_EQ((*good)["n"].integer(), -12);
    EXPECT_FALSE((*good)["f"].integer());
    EXPECT_EQ((*good)["f"].number(), 15.0);
    EXPECT_TRUE((*good)["b"].boolean());
    EXPECT_TRUE((*good)["missing"].isUndefined());
}

}  // namespace
}  // namespace konsivo
