#pragma once
// The main window's own handlers: the two view buttons and the C + O key chord that parks the
// window at x = 1024 and brings it back. Pure logic on the form's state; the Qt form shows the
// result. The creation handler, which also sets up the settings panel, is app/form_create.h; the
// window's end, which saves its place and records status 3, app/window_end.h.

#include "form/form_state.h"
#include "form/view_geometry.h"

namespace konsivo {

// The dial is always drawn with a full scale of 100; the needle stays at its last angle.
constexpr int DialRedrawValue = 100;

// The dial view: LabelKonz and Image2 shown, Image1 hidden, the window as wide as the dial.
void showDialView(FormState& form);

// The Measure button: the dial view, the dial redrawn whole.
void MeasureClick(FormState& form);
// The Graph button: the graph view, the graph shown as it was drawn.
void GraphClick(FormState& form);

// Every tick of Timer2, with KeyCDown and KeyODown as the window's key events left them; HomeLeft
// is Timer2Tag.
void Timer2Timer(FormState& form);

}  // namespace konsivo
