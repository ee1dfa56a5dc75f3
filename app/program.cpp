#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/finalization.h"
#include "app/startup.h"
#include "app/stop_signals_held.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"

namespace konsivo {
namespace {

// The generic report of an error nothing handled: it names no error text, as the run-time
// library's own report does not.
int reportRuntimeError()
{
    std::fprintf(stderr, "Runtime error %d\n", RuntimeErrorExitCode);
    std::fflush(stderr);
    return RuntimeErrorExitCode;
}

// Finalization with the stop signals held, then the exit code.
int endProgram(std::optional<StopSignalsHeld>& held, bool failed, bool noDisplay)
{
    if (!held)
        held.emplace();
    try {
        runFinalization();
    } catch (...) {
        failed = true;  // its remaining steps are skipped
    }
    held->takePending();
    held.reset();
    if (failed)
        return reportRuntimeError();
    return noDisplay ? NoDisplayExitCode : 0;
}

}  // namespace

int runProgram(const WindowPhase& windowPhase, std::vector<BackgroundSteps::Step> preparation)
{
    return runProgram(windowPhase, std::move(preparation), executablePath());
}

int runProgram(const WindowPhase& windowPhase, std::vector<BackgroundSteps::Step> preparation,
               const std::string& exePath)
{
    // Start-up and finalization run to their end even when a stop is asked for meanwhile. The hold
    // stays on into the window phase until the window has its own handlers in place (it lifts the
    // block then), so a stop that comes while the window is being built still closes it in order.
    std::optional<StopSignalsHeld> held(std::in_place);
    // A second program of the folder would tell the plant status 4 while the first still runs.
    // Held to the end of finalization.
    InstanceLock instance;
    if (takeInstanceLock(instance, exePath) == InstanceLock::State::HeldByAnother) {
        std::fprintf(stderr, "konsivo: Already running in %.*s\n",
                     static_cast<int>(directoryPart(exePath).size()),
                     directoryPart(exePath).data());
        std::fflush(stderr);
        return AlreadyRunningExitCode;
    }
    // Start-up spends most of its time waiting on the status file; the window's preparation
    // takes that time instead of the window's.
    BackgroundSteps prepared(std::move(preparation));
    bool failed = false;
    bool noDisplay = false;
    // Called from deep inside the toolkit's loop, which must not go on: nothing above is unwound
    // and no destructor of the toolkit's runs.
    const EndWithoutDisplay endWithoutDisplay = [&held](WindowEnd how) {
        const int code = endProgram(held, false, how == WindowEnd::NoDisplay);
        std::fflush(nullptr);
        std::_Exit(code);
    };
    try {
        StartupValues values;
        bool completed = runStartup(values, exePath, instance) == StartupResult::Completed;
        // A stop asked for while starting up ends the program as a closed window would, without
        // opening one.
        bool stopRequested = held->takePending();
        if (completed && !stopRequested && windowPhase) {
            prepared.finish();
            noDisplay = windowPhase(values, endWithoutDisplay) == WindowEnd::NoDisplay;
        }
    } catch (...) {
        // The rest of start-up (or of the window) is skipped; finalization still runs.
        failed = true;
    }
    // Without the window what is left of the preparation is of no use; a step still running
    // ends beside finalization (which waits on the status file too) and is waited for at the end.
    prepared.skipRest();
    return endProgram(held, failed, noDisplay);
}

}  // namespace konsivo
