#pragma once
// The program's life: the start-up sequence, the window (only when start-up did not stop), the
// finalization sequence.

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
    Closed,     // the window was open and has been closed and destroyed
    NoDisplay,  // there was no display to open it on (the log says why); nothing was shown
};

// The program's end for a window whose display went away under it: finalization, then the process
// ends with NoDisplayExitCode (RuntimeErrorExitCode when finalization fails). It does not return.
// The toolkit would end the process the moment its loop went on, so the window phase cannot
// return; it runs its own end steps where it finds the loss and calls this.
using EndWithoutDisplay = std::function<void()>;

// The window's life: initialise the GUI, set the title, create the main window, run the message
// loop until it is closed, destroy it (its destruction steps included).
using WindowPhase = std::function<WindowEnd(const StartupValues&, const EndWithoutDisplay&)>;

// Returns the process exit code: 0 after a normal end and after a fatal stop at start-up,
// NoDisplayExitCode when there was no display or it went away. An error that leaves the start-up
// sequence or the window phase runs the finalization sequence; one that leaves the finalization
// sequence ends it. Either way the generic run-time error report goes to stderr and the exit code
// is RuntimeErrorExitCode.
// SIGTERM, SIGINT and SIGHUP are held back during start-up and finalization: one that comes during
// start-up skips the window, so the program ends through finalization. The window phase is run
// with them let through and handles them itself (it should do so as its first step).
int RunProgram(const WindowPhase& windowPhase);

// The run-time library's number for an exception that nothing handled.
constexpr int RuntimeErrorExitCode = 217;

// No display to show the window on, at start or any time later: EX_UNAVAILABLE of sysexits.h, a
// failure a service manager restarts after, as it would once the desktop is there again.
constexpr int NoDisplayExitCode = 69;

}  // namespace konsivo
