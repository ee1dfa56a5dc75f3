// The messages' JSON, read back as a consumer reads it.

#include "publish/messages.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/batch_blocks.h"

namespace konsivo {
namespace {

using konsivo::test::paddedBlock;

QJsonObject parsed(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

constexpr std::int64_t Start = 1798207200000;  // 2026-12-25 14:00:00.000 UTC

TEST(PublishMessages, Mark)
{
    const QJsonObject o =
        parsed(markMessage({RunMarkKind::T3, "57°/20s", 57, 20, Start, Start + 20250}));
    EXPECT_EQ(o["schema"].toInt(), PublishSchemaVersion);
    EXPECT_EQ(o["kind"].toString().toStdString(), "T3");
    EXPECT_EQ(o["text"].toString(), QString::fromUtf8("57°/20s"));
    EXPECT_EQ(o["value"].toInt(), 57);
    EXPECT_EQ(o["seconds"].toInt(), 20);
    EXPECT_EQ(o["runId"].toString().toStdString(), "2026-12-25T14:00:00.000Z");
    EXPECT_EQ(o["time"].toString().toStdString(), "2026-12-25T14:00:20.250Z");
    EXPECT_EQ(o.size(), 7);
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
    const QJsonObject o = parsed(runMessage(run));
    EXPECT_EQ(o["schema"].toInt(), PublishSchemaVersion);
    EXPECT_EQ(o["runId"].toString().toStdString(), "2026-12-25T14:00:00.000Z");
    EXPECT_EQ(o["historyId"].toInteger(), 42);
    EXPECT_EQ(o["start"].toString().toStdString(), "2026-12-25T14:00:00.000Z");
    EXPECT_EQ(o["end"].toString().toStdString(), "2026-12-25T14:00:32.125Z");
    EXPECT_EQ(o["class"].toInt(), 2);
    EXPECT_EQ(o["level"].toInt(), 85);
    EXPECT_EQ(o["timeControl1"].toInt(), 10);
    EXPECT_EQ(o["timeControl2"].toInt(), 20);
    EXPECT_EQ(o["orderCode"].toString().toStdString(), "ORDER-1002");
    EXPECT_EQ(o["recipeCode"].toString().toStdString(), "C25/30 F2");
    EXPECT_EQ(o["batchState"].toString().toStdString(), "mixing");
    EXPECT_EQ(o["batchVolume"].toString(), QString::fromUtf8("2.5 m³"));
    const QJsonArray corrections = o["corrections"].toArray();
    ASSERT_EQ(corrections.size(), 8) << "every row, empty ones too";
    EXPECT_EQ(corrections[1].toObject()["name"].toString(), "Kies");
    EXPECT_EQ(corrections[1].toObject()["factor"].toString(), "1,20");
    const QJsonObject marks = o["marks"].toObject();
    EXPECT_EQ(marks["T1"].toObject()["text"].toString(), QString::fromUtf8("57°/10s"));
    EXPECT_EQ(marks["T2"].toObject()["seconds"].toInt(), 30);
    EXPECT_EQ(marks["T2"].toObject()["value"].toInt(), 85);
    ASSERT_TRUE(marks.contains("T3"));
    EXPECT_TRUE(marks["T3"].isNull());
    EXPECT_EQ(
        o["points"].toArray(),
        (QJsonArray{QJsonArray{0, 0}, QJsonArray{0, 12}, QJsonArray{1, 13}, QJsonArray{24, 95}}));
    EXPECT_EQ(o["record"].toString().toStdString(), "20261225-140000-000-class2");
    EXPECT_EQ(o.size(), 17) << "nothing else";
}

TEST(PublishMessages, State)
{
    struct Case {
        std::int32_t degree;
        QJsonValue klass;
    };
    const Case cases[] = {
        {0, QJsonValue::Null}, {1, 1}, {4, 4}, {128, QJsonValue::Null}, {255, QJsonValue::Null}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degree);
        const QJsonObject o = parsed(stateMessage({61, c.degree != 0, c.degree, Start + 1000}));
        EXPECT_EQ(o["schema"].toInt(), PublishSchemaVersion);
        EXPECT_EQ(o["status"].toString().toStdString(), "online");
        EXPECT_EQ(o["time"].toString().toStdString(), "2026-12-25T14:00:01.000Z");
        EXPECT_EQ(o["value"].toInt(), 61);
        EXPECT_EQ(o["mixer"].toString(), c.degree != 0 ? "on" : "off");
        EXPECT_EQ(o["class"], c.klass);
    }
    EXPECT_EQ(parsed(onlineMessage(Start))["status"].toString(), "online");
    const QJsonObject offline = parsed(offlineMessage());
    EXPECT_EQ(offline["status"].toString().toStdString(), "offline");
    EXPECT_EQ(offline["schema"].toInt(), PublishSchemaVersion);
}

}  // namespace
}  // namespace konsivo
