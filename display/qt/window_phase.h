#pragma once
// The life of the main window, between the start-up and the finalization sequences: the GUI
// application with its title "Konsivo", Form1 created (FormCreate) and shown, the message loop
// until the window is closed, then the window hidden and its end steps run.

#include "app/program.h"

namespace konsivo {

// argc and argv are the process's; argc must live as long as the call. values are the levels and
// mark times start-up read, from which the window places its track bars.
void RunWindowPhase(int& argc, char** argv, const StartupValues& values);

}  // namespace konsivo
