// The window's own handlers on the form's state: the creation with its saved place, the two views,
// the C + O chord with its two thresholds, the place-saving rule and the end of the window.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form_create.h"
#include "app/window_end.h"
#include "display/dial.h"
#include "display/views.h"
#include "files/file_names.h"
#include "files/log.h"
#include "form/form_state.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "support/files_fixture.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Runs each test on a form of its own, because googletest builds a new fixture object every time.
// The file names, the recorded sleeps and the log that the tests read come from the base fixture.
// Tests that loop over cases make a fresh FormState per case instead of using form_, so no
// position or timer state leaks from one case into the next.
class ViewsTest : public test::FilesFixture {
protected:
    // Looks the name up at every call, so a test that replaces IniFileName gets the new path from
    // here on.
    std::string ini() const { return fileNames().IniFileName; }

    FormState form_;
};

TEST_F(ViewsTest, FirstStartOpensTheDialViewAtTheDefaultPlace)
{
    // A value other than 0 beforehand, so that the check for 0 below shows that FormCreate sets
    // it.
    form_.PlotX() = 77;
    FormCreate(form_);
    EXPECT_EQ(form_.Left, 100);
    EXPECT_EQ(form_.Top, 100);
    EXPECT_EQ(form_.Width, DialViewWidth);
    EXPECT_TRUE(form_.LabelKonz.visible);
    EXPECT_FALSE(form_.Image1Visible);
    EXPECT_TRUE(form_.Image2Visible);
    // The button of the view on show is the disabled one, so only the other view can be chosen.
    EXPECT_FALSE(form_.Measure.enabled);
    EXPECT_TRUE(form_.Graph.enabled);
    EXPECT_EQ(form_.PlotX(), 0);
    // The dial has been drawn: the image is no longer blank white.
    bool drawn = false;
    // One pixel that is not white is enough; what the dial looks like is not judged here.
    for (Color c : form_.Image2.pixels())
        drawn = drawn || c != clWhite;
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(fs::exists(ini())) << "reading the place must not create the INI file";
}

TEST_F(ViewsTest, SavedPlaceIsAppliedAsItStands)
{
    struct Case {
        const char* note;
        const char* position;
        int left, top;
    };
    // Left and Top fall back to 100 each on its own: with only Top=5 the place is (100, 5), and
    // text that is no number counts like a missing key. Both hexadecimal spellings are read, $10
    // as 16 and 0x20 as 32. Negative places are not pulled back onto the desktop.
    const Case cases[] = {
        {"saved place", "Left=300\r\nTop=240\r\n", 300, 240},
        {"partly off the desktop", "Left=-50\r\nTop=-3\r\n", -50, -3},
        {"parked place, as written by hand", "Left=1500\r\nTop=0\r\n", 1500, 0},
        {"hexadecimal", "Left=$10\r\nTop=0x20\r\n", 16, 32},
        {"not numbers", "Left=abc\r\nTop=\r\n", 100, 100},
        {"only Top", "Top=5\r\n", 100, 5},
    };
    for (const Case& c : cases) {
        // The foreign section in front makes sure that the place is looked up under [Position] and
        // not simply taken from the top of the file.
        writeFile(ini(), std::string("[General]\r\nX=1\r\n[Position]\r\n") + c.position);
        FormState form;
        FormCreate(form);
        EXPECT_EQ(form.Left, c.left) << c.note;
        EXPECT_EQ(form.Top, c.top) << c.note;
    }
}

TEST_F(ViewsTest, ViewButtonsSwitchWidthAndControls)
{
    // Starts in the dial view and goes to the graph and back, so every control has to change in
    // both directions. A control that one handler forgets shows up on the way back.
    FormCreate(form_);
    GraphClick(form_);
    EXPECT_EQ(form_.Width, GraphViewWidth);
    EXPECT_FALSE(form_.Graph.enabled);
    EXPECT_TRUE(form_.Measure.enabled);
    EXPECT_FALSE(form_.LabelKonz.visible);
    EXPECT_FALSE(form_.Image2Visible);
    EXPECT_TRUE(form_.Image1Visible);

    MeasureClick(form_);
    EXPECT_EQ(form_.Width, DialViewWidth);
    EXPECT_TRUE(form_.Graph.enabled);
    EXPECT_FALSE(form_.Measure.enabled);
    EXPECT_TRUE(form_.LabelKonz.visible);
    EXPECT_TRUE(form_.Image2Visible);
    EXPECT_FALSE(form_.Image1Visible);
}

TEST_F(ViewsTest, ViewButtonsDrawOnlyWhatTheirViewNeeds)
{
    FormCreate(form_);
    // The reference is taken before the scribble, so the dial can match it again only if
    // MeasureClick paints over the whole purple block.
    const std::vector<Color> dial = form_.Image2.pixels();

    // Something scribbled over both images: the graph must keep it, the dial is drawn anew. The
    // canvases' pens and brushes carry over between calls, so they are put back as they were.
    for (Canvas* image : {&form_.Image1, &form_.Image2}) {
        const Pen pen = image->pen;
        const Brush brush = image->brush;
        image->pen = Pen{clPurple, PenStyle::Solid, PenMode::Copy};
        image->brush.color = clPurple;
        image->rectangle(0, 0, 60, 60);
        image->pen = pen;
        image->brush = brush;
    }
    // Taken after the scribble, the other way round from the dial: the purple block must still be
    // there after both clicks.
    const std::vector<Color> graph = form_.Image1.pixels();

    GraphClick(form_);
    EXPECT_EQ(form_.Image1.pixels(), graph) << "the graph view shows the graph as it was drawn";
    MeasureClick(form_);
    EXPECT_EQ(form_.Image2.pixels(), dial) << "the dial view redraws the dial whole";
    EXPECT_EQ(form_.Image1.pixels(), graph);
}

TEST_F(ViewsTest, TheHiddenDialIsDrawnNothingAndShowsTheNeedleWhereItMovedMeanwhile)
{
    // One form moves the needle under the graph view, the other in sight, then both go to the
    // graph and back: the same dial, the same label.
    const double values[] = {12, 57.4, 109, 130, -4, -25, 88};
    FormState moved;
    FormCreate(moved);
    GraphClick(moved);
    const std::uint64_t drawn = moved.Image2.drawings();
    for (const double v : values)
        ShowConsistency(moved, v);
    EXPECT_EQ(moved.Image2.drawings(), drawn) << "the hidden dial was drawn on";
    MeasureClick(moved);

    FormState seen;
    FormCreate(seen);
    for (const double v : values)
        ShowConsistency(seen, v);
    GraphClick(seen);
    MeasureClick(seen);

    EXPECT_EQ(moved.Image2.pixels(), seen.Image2.pixels());
    EXPECT_EQ(moved.LabelKonz.text.get(), seen.LabelKonz.text.get());
    EXPECT_EQ(moved.LabelKonz.color, seen.LabelKonz.color);
    // In sight again, the needle moves on from where it stands.
    const std::vector<Color> shown = moved.Image2.pixels();
    ShowConsistency(moved, 33);
    ShowConsistency(seen, 33);
    EXPECT_NE(moved.Image2.pixels(), shown) << "the needle did not move";
    EXPECT_EQ(moved.Image2.pixels(), seen.Image2.pixels());
}

TEST_F(ViewsTest, ChordParksAndReturnsTheWindow)
{
    // One call of the timer handler: the state of the two keys going in, then the expected Left,
    // Timer2Tag and Timer2Interval coming out. The place to return to is kept in Timer2Tag.
    struct Tick {
        bool c, o;
        int left, homeLeft, interval;
    };
    struct Case {
        const char* note;
        int startLeft;
        std::vector<Tick> ticks;
    };
    // The first case, step by step: 1022 is below the chord's limit of 1023, so the window goes to
    // 1024 and 1022 is remembered. The next tick finds it parked and brings it back to 1022, and
    // the third parks it again. Letting go of the keys only brings the interval back to 100 ms;
    // the window stays where the last tick put it.
    const Case cases[] = {
        {"Left 1022: parks, then back once a second while held",
         1022,
         {{true, true, 1024, 1022, 1000},
          {true, true, 1022, 1022, 1000},
          {true, true, 1024, 1022, 1000},
          {false, false, 1024, 1022, 100}}},
        // 1023 counts as parked already: it goes to HomeLeft, which is 0 before any chord.
        {"Left 1023 with the chord never used",
         1023,
         {{true, true, 0, 0, 1000}, {true, true, 1024, 0, 1000}}},
        {"Left partly off the desktop",
         -50,
         {{true, true, 1024, -50, 1000}, {true, true, -50, -50, 1000}}},
        {"C alone", 300, {{true, false, 300, 0, 100}}},
        {"O alone", 300, {{false, true, 300, 0, 100}}},
        {"released: the short interval comes back",
         300,
         {{true, true, 1024, 300, 1000},
          {false, true, 1024, 300, 100},
          {false, false, 1024, 300, 100}}},
    };
    for (const Case& c : cases) {
        // One form serves all ticks of a case, since each tick starts from the Left and Timer2Tag
        // that the one before left behind.
        FormState form;
        form.Left = c.startLeft;
        int n = 0;
        for (const Tick& t : c.ticks) {
            form.KeyCDown = t.c;
            form.KeyODown = t.o;
            Timer2Timer(form);
            EXPECT_EQ(form.Left, t.left) << c.note << ", tick " << n;
            EXPECT_EQ(form.Timer2Tag, t.homeLeft) << c.note << ", tick " << n;
            EXPECT_EQ(form.Timer2Interval, t.interval) << c.note << ", tick " << n;
            ++n;
        }
    }
}

TEST_F(ViewsTest, PlaceIsSavedOnlyBelow1024)
{
    struct Case {
        const char* note;
        int left, top;
        bool saved;
    };
    const Case cases[] = {
        {"1023 is saved", 1023, 7, true},
        {"negative is saved", -50, 20, true},
        {"parked at 1024", 1024, 7, false},
        {"beyond", 5000, 7, false},
    };
    const std::string before = "[Position]\r\nLeft=321\r\nTop=123\r\n";
    for (const Case& c : cases) {
        writeFile(ini(), before);
        FormState form;
        form.Left = c.left;
        form.Top = c.top;
        saveWindowPosition(form);
        if (c.saved) {
            EXPECT_EQ(iniReadInteger(ini(), "Position", "Left", 0), c.left) << c.note;
            EXPECT_EQ(iniReadInteger(ini(), "Position", "Top", 0), c.top) << c.note;
        } else {
            EXPECT_EQ(readFile(ini()), before) << c.note;
        }
    }
}

TEST_F(ViewsTest, SavingIntoANewFileWritesLeftThenTop)
{
    form_.Left = 12;
    form_.Top = -4;
    saveWindowPosition(form_);
    EXPECT_EQ(readFile(ini()), "[Position]\r\nLeft=12\r\nTop=-4\r\n");

    fs::remove(ini());
    form_.Left = 1024;
    saveWindowPosition(form_);
    EXPECT_FALSE(fs::exists(ini())) << "a parked window must not even create the file";
}

TEST_F(ViewsTest, DestroyStepsInOrder)
{
    form_.Left = 40;
    form_.Top = 50;
    FormDestroy(form_);
    EXPECT_FALSE(form_.Timer1Enabled);
    EXPECT_FALSE(form_.Timer2Enabled);
    ASSERT_FALSE(sleeps.empty());
    // Only the first wait is checked, because writing the status adds waits of its own behind it.
    EXPECT_EQ(sleeps.front(), DestroyWaitMs) << "the 200 ms wait comes before the status copy";
    EXPECT_EQ(iniReadInteger(ini(), "Position", "Left", 0), 40);
    EXPECT_EQ(iniReadInteger(ini(), "Position", "Top", 0), 50);
    const std::vector<std::string> log = logMessages();
    // Stops the test here if lines are missing, since log[0] and log[1] are read next.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "Destroy");
    // rfind with position 0 can match only at the start, so this is a test for the prefix; the
    // attempt count at the end of the line is left open.
    EXPECT_EQ(log[1].rfind("Write status [3]", 0), 0u) << log[1];
    EXPECT_EQ(log.size(), 2u) << "a status that reached its file logs nothing more";
    EXPECT_NE(readFile(fileNames().StatusFileName).find("Status=3"), std::string::npos);
}

TEST_F(ViewsTest, DestroyWhileParkedKeepsThePlace)
{
    const std::string before = "[Position]\r\nLeft=200\r\nTop=300\r\n";
    writeFile(ini(), before);
    // 1024 is the first place that is not saved. The status has to be written all the same.
    form_.Left = 1024;
    FormDestroy(form_);
    EXPECT_EQ(readFile(ini()), before);
    EXPECT_NE(readFile(fileNames().StatusFileName).find("Status=3"), std::string::npos);
}

TEST_F(ViewsTest, DestroyLogsAStatusThatDidNotReachItsFile)
{
    // With its directory missing, the status file cannot be created, so every copy fails and
    // FormDestroy has to log the loss as its last line.
    fileNames().StatusFileName = dir.file("no-such-dir/konsivo.sta");
    FormDestroy(form_);
    const std::vector<std::string> log = logMessages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "# unwritten status") << "one blank after '#' here";
}

TEST_F(ViewsTest, FailedPlaceWriteEndsTheSteps)
{
    fileNames().IniFileName = dir.file("no-such-dir/konsivo.ini");
    // The error from saving the place leaves FormDestroy at once. The log therefore ends at
    // "Destroy" and no status file appears.
    EXPECT_THROW(FormDestroy(form_), IniWriteError);
    const std::vector<std::string> log = logMessages();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Destroy");
    EXPECT_FALSE(fs::exists(fileNames().StatusFileName)) << "status 3 comes after the place";
}

}  // namespace
}  // namespace konsivo
