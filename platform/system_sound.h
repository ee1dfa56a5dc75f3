#pragma once
// The system's own tone where no handler is installed (sound.h): none on Linux, where the desktop's
// bell comes through the front end's handler; Beep on Windows, which returns when it has sounded.

namespace konsivo {

void systemBeep(int frequency, int durationMs);

}  // namespace konsivo
