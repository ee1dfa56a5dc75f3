#pragma once
// Between the program's life (app/) and the window's (ui/): what start-up hands the window, and
// how the window's life ends. Both sides see these here, so the front end needs nothing of app/.

#include <array>
#include <cstdint>
#include <functional>

namespace konsivo {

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

}  // namespace konsivo
