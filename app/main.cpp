#include "app/program.h"

int main()
{
    // The window comes with the Qt front end; until then the program starts up and finishes.
    return konsivo::RunProgram([](const konsivo::StartupValues&) {});
}
