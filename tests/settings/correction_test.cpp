#include "settings/correction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/file_names.h"
#include "platform/ini.h"
#include "settings_fixture.h"
#include "support/file_size_limit.h"
#include "support/fsync_count.h"

namespace konsivo::test {
namespace {

class CorrectionTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        buildCorrectionRows(form_);
    }

    // A settings file whose R1 holds text; the other rows' keys are missing.
    void loadR1(const std::string& text, const char* separator = ".")
    {
        writeFile(settingsPath_, "[Consist]\r\nR1=" + text + "\r\n");
        form_.DecimalSeparator = separator;
        loadCorrectionRows(form_);
    }
    std::string stored(int row)
    {
        return iniReadString(settingsPath_, "Consist", "R" + std::to_string(row), "<missing>");
    }
    // A left click on an arrow: the changing notification, the step, the release.
    void click(int row, int delta)
    {
        UpDownChanging(form_, row);
        upDownStep(form_, row, delta);
        UpDownMouseUp(form_, row);
    }
    CorrectionRowState& row(int i) { return form_.Rows[i - 1]; }
};

TEST_F(CorrectionTest, RowsStandWhereTheFormFontPutsThem)
{
    const int tops[] = {40, 53, 66, 79, 92, 105, 118, 131};
    for (int i = 1; i <= 8; ++i) {
        const CorrectionRowPlace p = correctionRowPlace(13, i);
        EXPECT_EQ(p.nameLabel.left, 525);
        EXPECT_EQ(p.nameLabel.top, tops[i - 1]);
        EXPECT_EQ(p.nameLabel.width, 30);
        EXPECT_EQ(p.nameLabel.height, 13);
        EXPECT_EQ(p.valueLabel.left, 560);
        EXPECT_EQ(p.valueLabel.top, tops[i - 1]);
        EXPECT_EQ(p.upDown.left, 595);
        EXPECT_EQ(p.upDown.top, tops[i - 1] - 1);
        EXPECT_EQ(p.upDown.width, 26);
        EXPECT_EQ(p.upDown.height, 13);
        EXPECT_EQ(p.gauge.left, 626);
        EXPECT_EQ(p.gauge.top, tops[i - 1] + 5);
        EXPECT_EQ(p.gauge.width, 100);
        EXPECT_EQ(p.gauge.height, 5);
    }
    EXPECT_EQ(form_.PanelWidth, 731);

    form_.LineHeight = 15;  // a larger font moves the rows and widens the panel
    buildCorrectionRows(form_);
    EXPECT_EQ(correctionRowPlace(15, 8).nameLabel.top, 40 + 7 * 15);
    EXPECT_EQ(form_.PanelWidth, 595 + 2 * 15 + 5 + 100 + 5);
}

struct LoadCase {
    const char* stored;
    const char* separator;
    int position;
    const char* label;
    bool keepsFileText;
};

TEST_F(CorrectionTest, LoadingTable)
{
    const LoadCase cases[] = {
        {"0,35", ".", 35, "0.35", false},
        {"0.35", ".", 35, "0.35", false},
        {"0.35", ",", 35, "0,35", false},
        {"0,35", ",", 35, "0,35", false},
        {"0.125", ".", 12, "0.12", false},  // half to even
        {"0.375", ".", 38, "0.38", false},
        {"0.07", ".", 7, "0.07", false},
        {"", ".", 0, "0", false},
        {"1", ".", 100, "1", false},
        {"1E-2", ".", 1, "0.01", false},
        {"+0.5", ".", 50, "0.5", false},
        {"1.5", ".", 150, "1.5", false},  // beyond 1: shown as read, the gauge at its end
        {"-0.2", ".", -20, "-0.2", false},
        {"5E1", ".", 5000, "50", false},
        {"5e-1", ".", 50, "0.5", false},
        {"abc", ".", 0, "abc", true},
        {"0.35x", ".", 0, "0.35x", true},
        {"1,000.5", ".", 0, "1,000.5", true},
        {"1E400", ".", 0, "1E400", true},
        {"400", ".", 32767, "400", true},  // 40000 positions do not fit 16 bits
        {"-400", ".", -32768, "-400", true},
        {"327.67", ".", 32767, "327.67", false},
    };
    for (const LoadCase& c : cases) {
        loadR1(c.stored, c.separator);
        EXPECT_EQ(row(1).upDownPosition, c.position) << c.stored;
        EXPECT_EQ(row(1).gaugeProgress, c.position) << c.stored;
        EXPECT_EQ(row(1).valueText, c.label) << c.stored;
        EXPECT_EQ(row(1).keepsFileText, c.keepsFileText) << c.stored;
    }
}

TEST_F(CorrectionTest, NamesAndFactorsOfAllEightRows)
{
    writeFile(settingsPath_,
              "[Other]\r\nR1=0.99\r\n[Consist]\r\nV1=Sand\r\nV3=Gravel 8/16\r\nR2=0.125\r\n"
              "R8=1\r\n");
    loadCorrectionRows(form_);
    const char* names[] = {"Sand", "", "Gravel 8/16", "", "", "", "", ""};
    const int positions[] = {0, 12, 0, 0, 0, 0, 0, 100};
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(row(i).nameText, names[i - 1]) << i;
        EXPECT_EQ(row(i).upDownPosition, positions[i - 1]) << i;
    }
}

TEST_F(CorrectionTest, FirstReleaseWithoutASettingsFileCreatesItWithTheEightFactors)
{
    loadCorrectionRows(form_);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(row(i).nameText, "");
        EXPECT_EQ(row(i).valueText, "0");
        EXPECT_EQ(row(i).gaugeProgress, 0);
    }
    EXPECT_FALSE(exists(settingsPath_)) << "loading writes nothing";
    click(1, +1);
    EXPECT_EQ(readFile(settingsPath_),
              "[Consist]\r\nR1=0.01\r\nR2=0\r\nR3=0\r\nR4=0\r\nR5=0\r\nR6=0\r\nR7=0\r\nR8=0\r\n");
}

TEST_F(CorrectionTest, AnUnreadableSettingsFileReadsAsEmptyAndFailsOnlyWhenWritten)
{
    fileNames().SettingsFileName =
        dir_.path();  // a directory: no file can be read or written there
    row(2).nameText = "stale";
    loadCorrectionRows(form_);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(row(i).nameText, "") << i;
        EXPECT_EQ(row(i).valueText, "0") << i;
        EXPECT_EQ(row(i).upDownPosition, 0) << i;
    }
    EXPECT_THROW(click(1, +1), IniWriteError);
    EXPECT_EQ(row(1).valueText, "0.01");
    EXPECT_EQ(row(1).gaugeProgress, 0);
}

TEST_F(CorrectionTest, ClickShowsTheOldValueWhileDownAndTheNewOneAfterwards)
{
    writeFile(settingsPath_, "[Consist]\r\nV3=Water\r\nR3=0.35\r\nR2=0.125\r\nR9=keep\r\n");
    loadCorrectionRows(form_);
    UpDownChanging(form_, 3);
    upDownStep(form_, 3, +1);
    EXPECT_EQ(row(3).valueText, "0.35");
    EXPECT_EQ(row(3).gaugeProgress, 35);
    EXPECT_EQ(stored(3), "0.35") << "nothing written before the release";
    UpDownMouseUp(form_, 3);
    EXPECT_EQ(row(3).valueText, "0.36");
    EXPECT_EQ(row(3).gaugeProgress, 36);
    const char* expected[] = {"0", "0.12", "0.36", "0", "0", "0", "0", "0"};
    for (int j = 1; j <= 8; ++j)
        EXPECT_EQ(stored(j), expected[j - 1]) << "R" << j;
    EXPECT_EQ(iniReadString(settingsPath_, "Consist", "V3", ""), "Water");
    EXPECT_EQ(iniReadString(settingsPath_, "Consist", "R9", ""), "keep");
}

TEST_F(CorrectionTest, HeldArrowShowsEachValueBeforeItsStep)
{
    loadR1("0.35");
    std::vector<std::string> shown;
    for (int step = 0; step < 5; ++step) {
        UpDownChanging(form_, 1);
        shown.push_back(row(1).valueText);
        upDownStep(form_, 1, +1);
    }
    UpDownMouseUp(form_, 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"0.35", "0.36", "0.37", "0.38", "0.39"}));
    EXPECT_EQ(row(1).valueText, "0.4");
    EXPECT_EQ(stored(1), "0.4");
}

TEST_F(CorrectionTest, ReleaseWithoutAStepRewritesWhatThePanelShows)
{
    writeFile(settingsPath_, "[Consist]\r\nR1=0,35\r\nR2=0.125\r\nR3=junk\r\nR4=400\r\n");
    form_.DecimalSeparator = ",";
    loadCorrectionRows(form_);
    UpDownMouseUp(form_, 3);  // e.g. the right button: no step
    const char* expected[] = {"0,35", "0,12", "junk", "400", "0", "0", "0", "0"};
    for (int j = 1; j <= 8; ++j)
        EXPECT_EQ(stored(j), expected[j - 1]) << "R" << j;
    EXPECT_EQ(row(3).valueText, "junk");
}

struct StepCase {
    int from;
    int delta;
    int to;
};

TEST_F(CorrectionTest, StepsStayWithinTheRangeWithoutWrapping)
{
    const StepCase cases[] = {
        {35, +1, 36},  {35, -1, 34}, {100, +1, 100},   {0, -1, 0},
        {99, +1, 100}, {1, -1, 0},   {150, -1, 100},   {150, +1, 100},
        {-20, +1, 0},  {-20, -1, 0}, {32767, +1, 100}, {-32768, -1, 0},
    };
    for (const StepCase& c : cases) {
        row(2).upDownPosition = c.from;
        upDownStep(form_, 2, c.delta);
        EXPECT_EQ(row(2).upDownPosition, c.to) << c.from << " by " << c.delta;
    }
}

TEST_F(CorrectionTest, AKeptTextGivesWayOnlyWhenAStepMovesThePosition)
{
    loadR1("junk");
    click(1, -1);  // at 0 already: the text stays
    EXPECT_EQ(row(1).valueText, "junk");
    EXPECT_EQ(stored(1), "junk");
    UpDownChanging(form_, 1);
    EXPECT_EQ(row(1).valueText, "junk");
    upDownStep(form_, 1, +1);
    UpDownMouseUp(form_, 1);
    EXPECT_EQ(row(1).valueText, "0.01");
    EXPECT_EQ(stored(1), "0.01");

    loadR1("400");
    click(1, -1);  // 32767 - 1 lands at the top of the range
    EXPECT_EQ(row(1).upDownPosition, 100);
    EXPECT_EQ(stored(1), "1");
}

// Values of the same length are replaced where they stand, so the file keeps its size until R3
// must grow from "0.3" to "0.31", which the size limit forbids. The eight keys are one rewrite, so
// R1 and R2 are not written either.
TEST_F(CorrectionTest, AFailedWriteLeavesTheFileAndTheGaugeAsTheyWere)
{
    const std::string before =
        "[Consist]\r\nR1=0,35\r\nR2=0,12\r\nR3=0.3\r\nR4=0,5\r\nR5=0\r\nR6=0\r\nR7=0\r\nR8=0\r\n";
    writeFile(settingsPath_, before);
    loadCorrectionRows(form_);

    {
        FileSizeLimit limit(before.size());
        ASSERT_TRUE(limit.set());
        try {
            click(3, +1);
            ADD_FAILURE() << "no IniWriteError";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + settingsPath_);
        }
    }

    EXPECT_EQ(row(3).valueText, "0.31");
    EXPECT_EQ(row(3).upDownPosition, 31);
    EXPECT_EQ(row(3).gaugeProgress, 30);
    EXPECT_EQ(readFile(settingsPath_), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file left beside it";

    UpDownMouseUp(form_, 3);  // the next release writes all eight
    EXPECT_EQ(
        readFile(settingsPath_),
        "[Consist]\r\nR1=0.35\r\nR2=0.12\r\nR3=0.31\r\nR4=0.5\r\nR5=0\r\nR6=0\r\nR7=0\r\nR8=0\r\n");
    EXPECT_EQ(row(3).gaugeProgress, 31);
}

// A release makes one rewrite of the settings file, whatever it held: a fsync on the SD card of
// a plant PC may take tens of milliseconds, and the window waits for it.
TEST_F(CorrectionTest, AReleaseWritesTheEightFactorsWithOneFsync)
{
    const char* files[] = {
        nullptr,  // created by the release
        "[Consist]\r\nV1=Sand\r\nR1=0.35\r\nR2=0.125\r\nR3=junk\r\nR4=\" 0.5 \"\r\n",
        "[Other]\r\nR1=9\r\n",
    };
    for (const char* before : files) {
        std::filesystem::remove(settingsPath_);
        if (before != nullptr)
            writeFile(settingsPath_, before);
        loadCorrectionRows(form_);
        FsyncCount fsyncs(dir_.path());
        click(1, +1);
        EXPECT_EQ(fsyncs.count(), 1) << (before ? before : "no file");
        EXPECT_EQ(stored(8), "0");
    }
}

struct KeptCase {
    const char* note;
    std::string line;  // R8's line as the file holds it
    std::string shown;  // what the value label shows
};

// A text kept from the file goes back as it stood: without its quotes, " 0.5 " would read as the
// factor 0.5 at the next start, which nobody set.
TEST_F(CorrectionTest, AKeptTextIsWrittenBackAsItStoodQuotesIncluded)
{
    const KeptCase cases[] = {
        {"double quotes around blanks", "R8=\" 0.5 \"", " 0.5 "},
        {"single quotes, blanks around the equals sign", "R8 =  '0.5 '  ", "0.5 "},
        {"quotes around a text", "R8=\"junk\"", "junk"},
        {"blanks after the text", "R8=junk \t", "junk"},
        {"longer than a read returns", "R8=" + std::string(1500, 'x'), std::string(1023, 'x')},
    };
    for (const KeptCase& c : cases) {
        const std::string before = "[Consist]\r\nR1=0.35\r\n" + c.line + "\r\n";
        writeFile(settingsPath_, before);
        loadCorrectionRows(form_);
        ASSERT_TRUE(row(8).keepsFileText) << c.note;
        EXPECT_EQ(row(8).valueText, c.shown) << c.note;
        EXPECT_EQ(row(8).upDownPosition, 0) << c.note;

        click(1, +1);
        EXPECT_EQ(readFile(settingsPath_),
                  "[Consist]\r\nR1=0.36\r\n" + c.line +
                      "\r\nR2=0\r\nR3=0\r\nR4=0\r\nR5=0\r\nR6=0\r\nR7=0\r\n")
            << c.note;
        EXPECT_EQ(row(8).valueText, c.shown) << c.note;

        loadCorrectionRows(form_);  // the next start shows the same row
        EXPECT_TRUE(row(8).keepsFileText) << c.note;
        EXPECT_EQ(row(8).valueText, c.shown) << c.note;
        EXPECT_EQ(row(8).upDownPosition, 0) << c.note;

        click(8, +1);  // a step gives the text up for the factor
        EXPECT_EQ(stored(8), "0.01") << c.note;
    }
}

}  // namespace
}  // namespace konsivo::test
