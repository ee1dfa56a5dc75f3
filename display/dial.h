#pragma once
// The dial on Image2: a 315° scale with a needle for the consistency value. DrawDial draws the
// whole face; ShowConsistency, run on every polling tick, only inverts the needle drawn last away
// and draws the new one, so the image must always hold the needle at NeedleAngle in solid black
// with the pen mode left at black. The canvas's pen mode, font and brush carry over from call to
// call exactly as these procedures leave them.

#include <string>

#include "form/form_state.h"

namespace konsivo {

// Clears Image2 and draws the caption, the hub, the needle at NeedleAngle and the scale from 0 to
// fullScale. A full scale below 1 has no scale to show: the face is drawn without ticks and
// labels (the needle state holds as after any DrawDial).
void DrawDial(FormState& form, int fullScale);

// The caption, the hub and the needle at the angle (radians), in the pen mode that is set.
void DrawNeedle(FormState& form, double angle);

// Shows the value (limited to -10..110) as LabelKonz's text and colour and moves the needle; a
// needle that stays at its angle on an image nothing else has drawn on is left as it is.
void ShowConsistency(FormState& form, double value);

// The needle angle of a value: 0 on the scale's zero, 100 at the end of the sweep.
double needleAngleFor(double value);

// How many steps the scale of a full scale is divided into; 0 when fullScale < 1.
int dialSteps(int fullScale);

// The label of a major tick; empty above a full scale of 10000.
std::string dialLabel(int fullScale, double tickValue);

}  // namespace konsivo
