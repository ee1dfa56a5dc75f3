#include "app/program.h"

#include <cstdio>

#include "app/finalization.h"
#include "app/startup.h"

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

}  // namespace

int RunProgram(const WindowPhase& windowPhase)
{
    bool failed = false;
    try {
        StartupValues values;
        if (RunStartup(values) == StartupResult::Completed && windowPhase)
            windowPhase(values);
    } catch (...) {
        // The rest of start-up (or of the window) is skipped; finalization still runs.
        failed = true;
    }
    try {
        RunFinalization();
    } catch (...) {
        return reportRuntimeError();
    }
    return failed ? reportRuntimeError() : 0;
}

}  // namespace konsivo
