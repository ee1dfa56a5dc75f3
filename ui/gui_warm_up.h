#pragma once
// What the toolkit does first when the GUI application is made, done ahead on a thread while
// start-up waits on its status file: the X11 platform plugin and the libraries it pulls in are
// loaded, fontconfig reads its configuration and font caches, and the form's own face is opened.
// Nothing of it is seen, written or decided: the toolkit later finds the libraries loaded and
// fontconfig ready and takes them as they are.

#include <vector>

#include "platform/background_steps.h"

namespace konsivo {

// The steps for argc and argv, the process's: the plugin's only where the toolkit will run on X
// and take its plugins from where it was installed (no plugin path named).
std::vector<BackgroundSteps::Step> guiWarmUpSteps(int argc, char** argv);

}  // namespace konsivo
