#include <windows.h>

#include "platform/system_sound.h"

namespace konsivo {

void systemBeep(int frequency, int durationMs) { ::Beep(DWORD(frequency), DWORD(durationMs)); }

}  // namespace konsivo
