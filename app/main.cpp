#include "app/program.h"
#include "display/qt/window_phase.h"

int main(int argc, char** argv)
{
    return konsivo::RunProgram(
        [&](const konsivo::StartupValues& values, const konsivo::EndWithoutDisplay& endWithoutDisplay) {
            return konsivo::RunWindowPhase(argc, argv, values, endWithoutDisplay);
        });
}
