#include "settings/levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/ini.h"
#include "settings/correction.h"
#include "settings_fixture.h"
#include "support/file_size_limit.h"
#include "support/fsync_count.h"

namespace konsivo::test {
namespace {

class LevelsTest : public SettingsFixture {
protected:
    // The fallback -999 lies outside every value expected here, so a key that was not written
    // fails the comparison instead of passing as 0.
    std::int32_t saved(const char* key)
    {
        return iniReadInteger(iniPath_, "S_Consistency", key, -999);
    }

    // What the graph shows after a redraw for a setting: red or blue pixels in an image row or
    // column (the line of a level, the line of a time bar).
    int colouredInRow(int y, Color c) const
    {
        int n = 0;
        for (int x = 0; x < form_.Image1.width(); ++x)
            n += form_.Image1.pixel(x, y) == c;
        return n;
    }
    int colouredInColumn(int x, Color c) const
    {
        int n = 0;
        for (int y = 0; y < form_.Image1.height(); ++y)
            n += form_.Image1.pixel(x, y) == c;
        return n;
    }
    bool imageAllWhite() const
    {
        for (Color c : form_.Image1.pixels())
            if (c != clWhite)
                return false;
        return true;
    }
};

TEST_F(LevelsTest, StartPositionsFollowTheStoredValuesClampedToEachBar)
{
    struct Case {
        int tag;
        std::int32_t stored;
        int position;
    };
    const Case cases[] = {
        {1, 30, 70},  {2, 0, 100},  // bottom
        {3, 100, 0},  // top
        {4, 150, 0},  // above the range: the top, the stored level kept
        {5, -5, 100},  // below it: the bottom
        {6, 20, 20},  {7, 120, 90},  // beyond a time bar's 90
    };
    for (const Case& c : cases) {
        if (c.tag <= LevelBarCount)
            form_.LevelValues[c.tag] = c.stored;
    }
    form_.TimeControl1 = 20;
    form_.TimeControl2 = 120;
    trackBarsStartPositions(form_);
    for (const Case& c : cases) {
        EXPECT_EQ(form_.trackBar(c.tag).position, c.position) << "TrackBar" << c.tag;
        if (c.tag <= LevelBarCount) {
            EXPECT_EQ(form_.LevelValues[c.tag], c.stored) << "LevelValues " << c.tag;
        }
    }
    EXPECT_EQ(form_.TimeControl2, 120);
    EXPECT_TRUE(beeps_.empty());
    EXPECT_FALSE(form_.MeasureLatch);
    EXPECT_TRUE(imageAllWhite());
}

TEST_F(LevelsTest, StartPositionsTakeTheExtremesOfA32BitLevel)
{
    form_.LevelValues[1] = std::numeric_limits<std::int32_t>::min();
    form_.LevelValues[2] = std::numeric_limits<std::int32_t>::max();
    form_.TimeControl1 = std::numeric_limits<std::int32_t>::min();
    trackBarsStartPositions(form_);
    EXPECT_EQ(form_.trackBar(1).position, 100);
    EXPECT_EQ(form_.trackBar(2).position, 0);
    EXPECT_EQ(form_.trackBar(6).position, 0);
}

// A move stores 99 minus the position, and a save writes 100 minus it: position 30 gives 69 in
// memory and 70 in the file.
TEST_F(LevelsTest, LevelBarMoveStoresOneBelowTheShownLevelAndSaveWritesTheShownOne)
{
    struct Case {
        int position;
        std::int32_t levelValue;
        std::int32_t savedLevel;
    };
    const Case cases[] = {{0, 99, 100}, {100, -1, 0}, {30, 69, 70}};
    for (const Case& c : cases) {
        form_.trackBar(2).position = c.position;
        TrackBar1Change(form_, 2);
        // The three cases draw at rows 66, 166 and 96, so a line left from an earlier case cannot
        // satisfy a later one.
        EXPECT_EQ(form_.LevelValues[2], c.levelValue) << c.position;
        // The graph's level line for the new entry: y = 165 - level.
        EXPECT_GT(colouredInRow(165 - c.levelValue, clRed), 100) << c.position;
        // The first click opens the panel and the second saves and closes it, so each case starts
        // with the panel closed.
        LevelClick(form_);
        LevelClick(form_);
        EXPECT_EQ(saved("S2"), c.savedLevel) << c.position;
        EXPECT_EQ(form_.LevelValues[2], c.levelValue) << "a save leaves LevelValues alone";
    }
}

TEST_F(LevelsTest, EveryMoveBeepsLatchesAndRestartsTheCurve)
{
    for (int tag = 1; tag <= TrackBarCount; ++tag) {
        beeps_.clear();
        form_.MeasureLatch = false;
        // Any non-zero value will do here; the move has to bring it back to 0.
        form_.PlotX() = 57;
        form_.LevelValues = {0, 11, 12, 13, 14, 15};
        TrackBar1Change(form_, tag);
        ASSERT_EQ(beeps_.size(), 1u) << tag;
        EXPECT_EQ(beeps_[0], std::make_pair(10, 15)) << tag;
        EXPECT_TRUE(form_.MeasureLatch) << tag;
        EXPECT_EQ(form_.PlotX(), 0) << tag;
        // For tags 6 and 7 no index is skipped, so all five levels must be untouched.
        for (int other = 1; other <= LevelBarCount; ++other) {
            if (other != tag) {
                EXPECT_EQ(form_.LevelValues[other], 10 + other) << tag << " moved " << other;
            }
        }
    }
}

TEST_F(LevelsTest, TimeBarMoveDrawsItsLineAndChangesNoLevel)
{
    struct Case {
        int tag;
        int position;
        Color colour;
    };
    for (const Case& c : {Case{6, 20, clRed}, Case{7, 45, clBlue}}) {
        form_.LevelValues = {0, 1, 2, 3, 4, 5};
        form_.trackBar(c.tag).position = c.position;
        TrackBar1Change(form_, c.tag);
        EXPECT_EQ(form_.LevelValues, (std::array<std::int32_t, 6>{0, 1, 2, 3, 4, 5}));
        // Four pixels per position, starting at column 15: position 20 is column 95 and position
        // 45 is column 195.
        EXPECT_GT(colouredInColumn(15 + 4 * c.position, c.colour), 50) << c.tag;
    }
}

TEST_F(LevelsTest, LevelOpensThePanelAndSaveWritesAllSevenKeys)
{
    writeFile(iniPath_, "[General]\r\nStatusFilePath=s.ini\r\n[S_Consistency]\r\nS1=30\r\n");
    buildCorrectionRows(form_);
    form_.Width = 395;
    form_.LevelValues = {0, 30, 0, 100, 150, 0};
    form_.TimeControl1 = 20;
    form_.TimeControl2 = 120;
    trackBarsStartPositions(form_);

    FsyncCount opening(dir_.path());
    LevelClick(form_);
    EXPECT_EQ(form_.Width, 741);
    EXPECT_EQ(form_.Level.tag, 1);
    EXPECT_EQ(form_.Level.caption, "Save");
    EXPECT_EQ(readFile(iniPath_),
              "[General]\r\nStatusFilePath=s.ini\r\n[S_Consistency]\r\nS1=30\r\n")
        << "opening touches no file";
    EXPECT_EQ(opening.count(), 0);

    // The seven keys reach the disk in one rewrite: a fsync on an old disk may take tens of
    // milliseconds, and the window waits for each.
    FsyncCount saving(dir_.path());
    LevelClick(form_);
    EXPECT_EQ(saving.count(), 1);
    EXPECT_EQ(readFile(iniPath_),
              "[General]\r\nStatusFilePath=s.ini\r\n[S_Consistency]\r\nS1=30\r\nS2=0\r\nS3=100\r\n"
              "S4=100\r\nS5=0\r\nTimeControl1=20\r\nTimeControl2=90\r\n");
    EXPECT_EQ(form_.Width, 395);
    EXPECT_EQ(form_.Level.tag, 0);
    EXPECT_EQ(form_.Level.caption, "Level");
    const std::pair<const char*, int> expected[] = {
        {"S1", 30},           {"S2", 0},           {"S3", 100}, {"S4", 100}, {"S5", 0},
        {"TimeControl1", 20}, {"TimeControl2", 90}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(saved(key), value) << key;
    EXPECT_EQ(iniReadString(iniPath_, "General", "StatusFilePath", ""), "s.ini");
    EXPECT_EQ(form_.LevelValues[4], 150);
    EXPECT_TRUE(beeps_.empty());
}

// The file may grow no further than it is: TimeControl2, the one key it lacks, cannot be added,
// while the keys before it replace values of the same length. The save is one rewrite, so it fails
// as a whole and none of them is written.
TEST_F(LevelsTest, AFailedSaveClosesThePanelAndLeavesTheFileAsItWas)
{
    const std::string before =
        "[S_Consistency]\r\nS1=11\r\nS2=22\r\nS3=33\r\nS4=44\r\nS5=55\r\nTimeControl1=66\r\n";
    writeFile(iniPath_, before);
    form_.LevelValues = {0, 30, 40, 50, 60, 70};
    form_.TimeControl1 = 20;
    form_.TimeControl2 = 45;
    trackBarsStartPositions(form_);
    LevelClick(form_);

    {
        FileSizeLimit limit(before.size());
        ASSERT_TRUE(limit.set());
        try {
            LevelClick(form_);
            ADD_FAILURE() << "no IniWriteError";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + iniPath_);
        }
    }

    EXPECT_EQ(form_.Level.tag, 0);
    EXPECT_EQ(form_.Level.caption, "Level");
    EXPECT_EQ(form_.Width, 395);
    EXPECT_EQ(readFile(iniPath_), before);
}

}  // namespace
}  // namespace konsivo::test
