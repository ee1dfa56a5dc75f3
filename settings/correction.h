#pragma once
// The correction panel: eight rows of a name, a factor from 0 to 1 in steps of 0.01, a left and
// right arrow pair and a bar gauge, kept in the settings file's section "Consist" (V1..V8 the
// names, read only; R1..R8 the factors, all eight written whenever a mouse button is released on
// an arrow pair).
//
// Texts that the file holds but the panel cannot show as a factor are kept, not lost: an R value
// that is no number (a missing or empty one reads as 0) gives position 0 and leaves the value
// label showing the file's text, and so does a factor whose position would not fit the up-down's
// 16-bit Position (the position then is the nearest 16-bit end). Such a text is written back as it
// stands in the file, quotes and blanks included, until a step moves that row's position: written
// without its quotes, " 0.5 " would read back as the factor 0.5 at the next start. A step from a position outside 0..100 lands
// within 0..100, at the end nearest to position + delta.

#include <cstdint>

#include "form/form_state.h"

namespace konsivo {

constexpr int UpDownMin = 0;
constexpr int UpDownMax = 100;

struct ControlPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
};

struct CorrectionRowPlace {
    ControlPlace nameLabel;
    ControlPlace valueLabel;
    ControlPlace upDown;
    ControlPlace gauge;
};

// Row 1..8 in form client pixels, for a form font whose line of text is lineHeight high.
CorrectionRowPlace correctionRowPlace(int lineHeight, int row);

// The rows as created: empty texts, positions 0; PanelWidth := the eighth gauge's right + 5.
void buildCorrectionRows(FormState& form);

// Names from V1..V8; factors from R1..R8 ("," read as "."), position = factor x 100 rounded
// half to even, gauge = position, value label = position x 0.01 in the general number format with
// form.DecimalSeparator. A missing or unreadable file reads as every key missing.
void loadCorrectionRows(FormState& form);

// Before each step of row's up-down (row 1..8): the value label and the gauge show the position
// it holds now, before the step.
void UpDownChanging(FormState& form, int row);

// The step itself: Position + delta kept within 0..100, no wrap-around.
void upDownStep(FormState& form, int row, int delta);

// A mouse button released on row's up-down, whichever button and whether or not it stepped: the
// value label shows the position, R1..R8 := the eight value labels' texts (a kept file text as
// the file held it) in one rewrite of the settings file, then the gauge shows the position. A
// failed write throws IniWriteError with none of the eight written, the file as it was, and the
// gauge still showing what it showed.
void UpDownMouseUp(FormState& form, int row);

}  // namespace konsivo
