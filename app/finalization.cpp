#include "app/finalization.h"

#include <string>

#include "files/log.h"
#include "files/status.h"
#include "link/plant_link.h"

namespace konsivo {

void runFinalization()
{
    WriteLog("finalization");
    WriteLog("MemShClose " + std::to_string(linkClose()));
    if (!WriteStatus(4))
        WriteLog("#  unwritten status");
}

}  // namespace konsivo
