#include "platform/system_sound.h"

namespace konsivo {

void systemBeep(int, int) {}

}  // namespace konsivo
