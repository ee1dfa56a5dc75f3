#pragma once
// The life of the main window, between the start-up and the finalization sequences: the GUI
// application with its title "Konsivo", Form1 created (its creation handler) and shown, the
// message loop until the window is closed, then the window hidden and its end steps run.

#include <functional>

#include "form/form_state.h"
#include "window/window_wiring.h"

namespace konsivo {

// argc and argv are the process's; argc must live as long as the call. values are the levels and
// mark times start-up read, from which the window places its track bars. Without a display the
// window is not made: the reason is logged ("# No display: ...") and told on stderr. When the
// display goes away under the open window, the loss is logged ("# Display lost: ...") and the
// window's end runs without the window system (no box for an error, which goes to stderr), the
// runs' listener is shut down, and endWithoutDisplay ends the program.
WindowEnd runWindowPhase(int& argc, char** argv, const StartupValues& values,
                         const WindowWiring& wiring, const EndWithoutDisplay& endWithoutDisplay);

}  // namespace konsivo
