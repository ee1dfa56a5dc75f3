#pragma once
// The end of the window, between its message loop and finalization: its place saved and status 3
// recorded. The front end runs it through its handler guard (window/window_wiring.h).

#include "form/form_state.h"

namespace konsivo {

constexpr int DestroyWaitMs = 200;

// [Position] Left and Top into the main INI file, only when Left is below 1024; throws
// IniWriteError when the file cannot be written.
void saveWindowPosition(const FormState& form);

// The end of the window, already hidden: log "Destroy", stop Timer1 and Timer2, wait 200 ms, save
// the place, status 3. An exception ends the steps where it is raised.
void FormDestroy(FormState& form);

}  // namespace konsivo
