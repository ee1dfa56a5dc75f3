#pragma once
// The state of Form1 as the system's procedures see it: the control properties they read or
// write, the two image canvases and the variables of the form's unit. The procedures work on this
// alone, so tests build it, run handlers and ticks, and look at pixels, texts and files. The Qt
// form (ui/) binds its widgets to it: it copies what the operator does into it before a
// handler runs and shows what changed after.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "form/counted.h"
#include "raster/canvas.h"

namespace konsivo {

class RunEvents;

constexpr int Image1Width = 384;
constexpr int Image1Height = 177;
constexpr int Image2Width = 205;
constexpr int Image2Height = 177;

// Timer2's interval, and its interval while the C + O chord is held.
constexpr int Timer2IntervalMs = 100;
constexpr int Timer2ChordIntervalMs = 1000;
// The settings panel's seven track bars by tag: the level bars 1 to 5 (levels S1 to S5), then the
// bars of the two mark times.
constexpr int LevelBarCount = 5;
constexpr int TimeBar1 = 6;
constexpr int TimeBar2 = 7;
constexpr int TrackBarCount = 7;
// The correction panel's rows.
constexpr int CorrectionRowCount = 8;

// The texts a view shows count their writes (form/counted.h): a view that showed a count
// knows the text unchanged while it is.
struct LabelState {
    Counted<std::string> text;  // Windows-1252
    Color color = clWindowText;
    bool visible = true;
};

struct ButtonState {
    Counted<std::string> caption;
    bool enabled = true;
    std::int32_t tag = 0;
};

// Min is 0 on every bar.
struct TrackBarState {
    std::int32_t tag = 0;
    bool vertical = false;
    int max = 100;
    int lineSize = 1;
    int pageSize = 10;
    int frequency = 10;
    int position = 10;

    // The program's own setting: kept within 0..max, and no change handler runs.
    void setPosition(int p) { position = p < 0 ? 0 : (p > max ? max : p); }
};

// One row of the correction panel: name label, value label, up-down and gauge.
struct CorrectionRowState {
    Counted<std::string> nameText;
    Counted<std::string> valueText;
    std::int32_t upDownPosition = 0;  // the up-down's Position; Max is 100
    std::int32_t gaugeProgress = 0;  // shown clamped to 0..100
    // The value label still shows the settings file's own text, which is not the factor of the
    // position (a text that is no number, or a factor beyond the 16-bit position): it is written
    // back as it stands until a step moves the position.
    bool keepsFileText = false;
    // While keepsFileText: the value as the file holds it (quotes, blanks and length as they stood),
    // which is what is written back, so that the file keeps the very bytes the text came from.
    std::string fileValue;
};

struct FormState {
    FormState();

    // Controls.
    Canvas Image1{Image1Width, Image1Height};
    Canvas Image2{Image2Width, Image2Height};
    bool Image1Visible = true;
    bool Image2Visible = false;
    LabelState LabelKonz{"LabelKonz", clWindowText, false};
    ButtonState Measure{"Measure", false, 0};
    ButtonState Graph{"Graph", true, 0};
    ButtonState Level{"Level", true, 0};
    std::array<TrackBarState, TrackBarCount> TrackBar;  // TrackBar[0] is TrackBar1
    std::array<CorrectionRowState, CorrectionRowCount> Rows;

    // Timer1's Tag is PlotX; Timer2's Tag is HomeLeft.
    bool Timer1Enabled = true;
    std::int32_t Timer1Tag = 0;
    bool Timer2Enabled = true;
    int Timer2Interval = Timer2IntervalMs;
    std::int32_t Timer2Tag = 0;
    // The interval Timer2 takes while the chord is held; widget tests shorten it so that a held
    // chord needs no real second per step.
    int Timer2ChordInterval = Timer2ChordIntervalMs;

    // The window: Left, Top and Width are the outer frame's.
    int Left = 350;
    int Top = 383;
    int Width = 797;
    bool Visible = false;
    Counted<std::string> Caption{"Consistency"};  // Windows-1252

    // Polling cycle.
    std::uint8_t CurrentDegree = 0;
    std::int32_t DisplayValue = 0;
    // The displayed value has caught up with the plant's once (it climbs from 0 after the
    // program's start, one unit a tick); before that it is no measurement and takes no mark.
    bool DisplayCaughtUp = false;
    std::int64_t DisplayGap = -1;  // how far it stood from the plant's value after the last tick
    std::int32_t ElapsedSeconds = 0;
    std::uint32_t StartTick = 0;

    // Measurement run; PlotX lives in Timer1Tag.
    bool MeasureLatch = false;
    // A degree outside the classes has been read (no run, or a run's end): the next run's start
    // is seen. Until then a run is one the program joined under way.
    bool RunStartSeen = false;
    bool TimeMark1Pending = false;
    bool TimeMark2Pending = false;
    bool EndMarkPending = false;
    std::string TextT1, TextT2, TextT3;
    std::int32_t PlotTickCount = 0;

    // Levels and mark times as start-up read them; LevelValues[0] is unused so that the index is
    // the bar's Tag.
    std::array<std::int32_t, LevelBarCount + 1> LevelValues{};
    std::int32_t TimeControl1 = 0;
    std::int32_t TimeControl2 = 0;

    // Dial.
    double NeedleAngle = 0.0;
    // The graph view shows: the dial is hidden, and MeasureClick draws its whole face, the needle
    // at NeedleAngle, before it shows again (DrawDial clears it).
    bool DialFaceDue = false;
    // Image2 as the needle was last shown on it; ShowConsistency compares it with the canvas
    // to know that a needle at the same angle would put back the same pixels.
    struct NeedleShown {
        std::uint64_t drawings = 0;
        Pen pen;
        Brush brush;
        Font font;
        Point penPos;
    };
    std::optional<NeedleShown> LastNeedle;
    // The number ShowConsistency last wrote into LabelKonz's text, and the text's write count
    // after it: while both hold, the same number is not formatted again.
    struct LabelKonzShown {
        std::int64_t number = 0;
        std::uint64_t writes = 0;
    };
    std::optional<LabelKonzShown> LastLabelKonz;

    // Correction panel.
    std::int32_t PanelWidth = 0;
    int LineHeight = 13;  // the form's font: one line of text
    std::string DecimalSeparator = ".";  // the user's locale's, for the factors' texts

    // Keys C and O as the window's key events left them.
    bool KeyCDown = false;
    bool KeyODown = false;

    // Who is told what happens in a measurement run (run/run_events.h); none, nobody.
    RunEvents* Runs = nullptr;

    TrackBarState& trackBar(int tag) { return TrackBar[tag - 1]; }
    std::int32_t& PlotX() { return Timer1Tag; }
};

}  // namespace konsivo
