#pragma once
// Between the program's life (app/) and a front end's window (ui/, and any other front end): what
// start-up hands the window, what the entry wires into it, and how the window's life ends. Both
// sides see these here, so a front end needs nothing of app/, and every front end takes the same.

#include <array>
#include <cstdint>
#include <functional>

#include "form/form_state.h"

namespace konsivo {

class RunEvents;

// What start-up read from the main INI file for the window. LevelValues[0] is unused so that
// LevelValues[1] is level S1.
struct StartupValues {
    std::array<std::int32_t, 6> LevelValues{};
    std::int32_t TimeControl1 = 0, TimeControl2 = 0;
};

// How the window phase ended.
enum class WindowEnd {
    Closed,  // the window was open and has been closed and destroyed
    NoDisplay,  // there was no display to open it on (the log says why); nothing was shown
};

// The program's end from inside the window's loop, for a window whose display went away under it
// (NoDisplay) or whose session ends (Closed: Windows may end the process the moment the logoff's
// message is answered): finalization, then the process ends with NoDisplayExitCode or 0
// (RuntimeErrorExitCode when finalization fails). It does not return. The loop must not go on,
// so the window phase cannot return; it runs its own end steps where it finds the end and calls
// this.
using EndWithoutDisplay = std::function<void(WindowEnd how)>;

// What the program's entry hands the window: the creation handler, which sets up views and
// settings above the front end; the window's end steps, which save its place and record status 3
// (both run through the front end's handler guard); who is told what happens in a run (none,
// nobody); and what runs once a second while the window is open (the state for the broker; none,
// nothing).
struct WindowWiring {
    std::function<void(FormState&)> formCreate;
    std::function<void(FormState&)> formDestroy;
    RunEvents* runs = nullptr;
    std::function<void(const FormState&)> everySecond;
};

}  // namespace konsivo
