#pragma once
// The short tone of a run start and a track-bar move. The GUI installs the desktop bell; tests
// install a counter; with nothing installed the beep is silent.

#include <functional>

namespace konsivo {

void beep(int frequency, int durationMs);
void setBeepHandler(std::function<void(int frequency, int durationMs)> handler);

}  // namespace konsivo
