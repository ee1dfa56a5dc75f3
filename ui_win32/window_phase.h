#pragma once
// The life of the main window on Windows, between the start-up and the finalization sequences:
// the common controls, the canvases' glyphs from GDI, Form1 created (its creation handler) and
// shown, the message loop until the window is closed, then the window hidden and its end steps
// run. A logoff or shutdown (WM_QUERYENDSESSION, then WM_ENDSESSION) takes the same end inside
// the message's handler, since Windows may end the process as soon as it is answered.

#include "window/window_wiring.h"

namespace konsivo {

// values are the levels and mark times start-up read. endFromInside ends the program from inside
// the loop when the session ends (WindowEnd::Closed).
WindowEnd runWindowPhase(const StartupValues& values, const WindowWiring& wiring,
                         const EndWithoutDisplay& endFromInside);

}  // namespace konsivo
