#pragma once
// Form1's creation handler. It sets up the views (display/) and the settings panel (settings/) in
// the order the window needs them, so it sits above both; the entry hands it to the front end.

#include "form/form_state.h"

namespace konsivo {

// Runs once while the window is created, before it is first shown: graph pen and PlotX, the dial,
// the dial view, the saved place, the track bars' start positions and the correction rows.
void FormCreate(FormState& form);

}  // namespace konsivo
