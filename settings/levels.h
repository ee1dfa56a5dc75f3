#pragma once
// The seven track bars of the settings panel (levels S1 to S5 on the vertical bars 1 to 5, the two
// mark times on the horizontal bars 6 and 7) and the Level button that opens the panel and, pressed
// again, saves the bars into the main INI file.

#include "form/form_state.h"

namespace konsivo {

// The track-bar move's tone.
constexpr int TrackBarBeepFrequency = 10;
constexpr int TrackBarBeepMs = 15;

// At window creation: the level bars at Max - LevelValues[Tag], then TrackBar6 at TimeControl1 and
// TrackBar7 at TimeControl2, each kept within 0..Max. LevelValues and the two times stay as read;
// no handler runs, nothing beeps, nothing is drawn.
void trackBarsStartPositions(FormState& form);

// The change handler of all seven bars, tag being the moved bar's, with its Position already the
// new one. A level bar leaves one less than the level it shows (Max - Position - 1) in
// LevelValues[tag]; then the beep, MeasureLatch set, PlotX 0 and the graph redrawn for the bar.
void TrackBar1Change(FormState& form, int tag);

// The Level button. Closed (Tag 0): widen to PanelWidth + 10, Tag 1, "Save". Open (Tag 1): Tag 0,
// "Level", width 395, then [S_Consistency] S1..S5 (Max - Position), TimeControl1 and TimeControl2
// (Position) written in that order to the main INI file, in one rewrite of it. A failed write
// throws IniWriteError with the panel already closed, none of the seven written and the file as it
// was.
void LevelClick(FormState& form);

}  // namespace konsivo
