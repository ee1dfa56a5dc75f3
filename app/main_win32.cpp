#include <windows.h>

#include "app/program.h"
#include "app/run_services.h"
#include "files/log.h"
#include "ui_win32/window_phase.h"

// The Windows entry, a GUI-subsystem program (no console window): the native front end wired
// as on Linux (app/run_services.h: the creation handler, the run records, the history and, when
// [Publish] names a broker, the publisher).
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    using namespace konsivo;
    return runProgram([&](const StartupValues& values, const EndWithoutDisplay& endFromInside) {
        RunServices services(fileNames(), [](const std::string& line) { WriteLog(line); });
        const WindowEnd end = runWindowPhase(values, services.wiring(), [&](WindowEnd how) {
            services.end();
            endFromInside(how);
        });
        services.end();
        return end;
    });
}
