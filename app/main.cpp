#include "app/program.h"
#include "app/run_services.h"
#include "files/log.h"
#include "ui/gui_warm_up.h"
#include "ui/window_phase.h"

// The entry makes the front end and wires it (app/run_services.h: the creation handler, the run
// records, the history and, when [Publish] names a broker, the publisher). The GUI's invisible
// preparation runs while start-up waits.
int main(int argc, char** argv)
{
    using namespace konsivo;
    return runProgram(
        [&](const StartupValues& values, const EndWithoutDisplay& endWithoutDisplay) {
            RunServices services(fileNames(), [](const std::string& line) { WriteLog(line); });
            const WindowEnd end =
                runWindowPhase(argc, argv, values, services.wiring(), [&](WindowEnd how) {
                    services.end();
                    endWithoutDisplay(how);
                });
            services.end();
            return end;
        },
        guiWarmUpSteps(argc, argv));
}
