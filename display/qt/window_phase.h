#pragma once
// The life of the main window, between the start-up and the finalization sequences: the GUI
// application with its title "Konsivo", Form1 created (FormCreate) and shown, the message loop
// until the window is closed, then the window hidden and its end steps run.

namespace konsivo {

// argc and argv are the process's; argc must live as long as the call.
void RunWindowPhase(int& argc, char** argv);

}  // namespace konsivo
