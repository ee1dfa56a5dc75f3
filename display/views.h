#pragma once
// The main window's own handlers: its creation, the two view buttons, the C + O key chord that
// parks the window at x = 1024 and brings it back, and the end of the window with its saved place.
// Pure logic on the form's state; the Qt form shows the result.

#include "display/form_state.h"

namespace konsivo {

// The window's width picks the view.
constexpr int DialViewWidth = 205;
constexpr int GraphViewWidth = 395;

// The chord parks the window here, just beyond a 1024-pixel-wide desktop. It counts as parked from
// 1023 on, while a place is saved only below 1024.
constexpr int ParkedLeft = 1024;
constexpr int ChordReturnFrom = 1023;
constexpr int SavePlaceBelow = 1024;

constexpr int DefaultWindowLeft = 100;
constexpr int DefaultWindowTop = 100;
constexpr int DestroyWaitMs = 200;

// Runs once while the window is created, before it is first shown: graph pen and PlotX, the dial,
// the dial view, the saved place, the track bars' start positions and the correction rows.
void FormCreate(FormState& form);

// The Measure button: the dial view, the dial redrawn whole.
void MeasureClick(FormState& form);
// The Graph button: the graph view, the graph shown as it was drawn.
void GraphClick(FormState& form);

// Every tick of Timer2, with KeyCDown and KeyODown as the window's key events left them; HomeLeft
// is Timer2Tag.
void Timer2Timer(FormState& form);

// [Position] Left and Top into the main INI file, only when Left is below 1024; throws
// IniWriteError when the file cannot be written.
void SaveWindowPosition(const FormState& form);

// The end of the window, already hidden: log "Destroy", stop Timer1 and Timer2, wait 200 ms, save
// the place, status 3. An exception ends the steps where it is raised.
void FormDestroy(FormState& form);

}  // namespace konsivo
