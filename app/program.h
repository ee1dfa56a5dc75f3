#pragma once
// The program's life: the start-up sequence, the window (only when start-up did not stop), the
// finalization sequence.

#include <functional>
#include <string>
#include <vector>

#include "platform/background_steps.h"
#include "window/window_wiring.h"

namespace konsivo {

// The window's life: initialise the GUI, set the title, create the main window, run the message
// loop until it is closed, destroy it (its destruction steps included).
using WindowPhase = std::function<WindowEnd(const StartupValues&, const EndWithoutDisplay&)>;

// Returns the process exit code: 0 after a normal end and after a fatal stop at start-up,
// NoDisplayExitCode when there was no display or it went away, AlreadyRunningExitCode when
// another program of the same folder runs (this one then touches no file of its own: no log, no
// INI file, no status; one line on stderr says so). An error that leaves the start-up
// sequence or the window phase runs the finalization sequence; one that leaves the finalization
// sequence ends it. Either way the generic run-time error report goes to stderr and the exit code
// is RuntimeErrorExitCode.
// SIGTERM, SIGINT and SIGHUP are held back during start-up and finalization: one that comes during
// start-up skips the window, so the program ends through finalization. The window phase is run
// with them let through and handles them itself (it should do so as its first step).
// preparation runs on a thread of its own from the start, while start-up runs: the window phase
// begins only when all of it is done; a program that ends without the window skips the steps not
// yet begun and waits for the one running only after finalization.
int runProgram(const WindowPhase& windowPhase, std::vector<BackgroundSteps::Step> preparation = {});
// The same for the executable exePath (the process's own above).
int runProgram(const WindowPhase& windowPhase, std::vector<BackgroundSteps::Step> preparation,
               const std::string& exePath);

// The run-time library's number for an exception that nothing handled.
constexpr int RuntimeErrorExitCode = 217;

// Another program runs from the same folder: EX_TEMPFAIL of sysexits.h, worth another try later
// (a service manager's restart takes over once the other one has ended).
constexpr int AlreadyRunningExitCode = 75;

// No display to show the window on, at start or any time later: EX_UNAVAILABLE of sysexits.h, a
// failure a service manager restarts after, as it would once the desktop is there again.
constexpr int NoDisplayExitCode = 69;

}  // namespace konsivo
