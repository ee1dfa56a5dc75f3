#include "records/records_ini.h"

#include "files/main_ini.h"
#include "platform/ini.h"

namespace konsivo {

std::int32_t ReadRecordsKeep(const std::string& iniPath)
{
    const std::int32_t keep =
        iniReadInteger(iniPath, main_ini::Records, main_ini::Keep, RecordsKeepDefault);
    // "Keep fewer than none" can only mean "keep none"; reading it as unlimited could fill the
    // disk of a plant PC that nobody watches.
    return keep < 0 ? 0 : keep;
}

}  // namespace konsivo
