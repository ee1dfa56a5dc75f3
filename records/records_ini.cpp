/*
 * Hands the lookup to iniReadCount with the section, the key and the fallback.
 */
#include "records/records_ini.h"

#include "files/main_ini.h"
#include "platform/ini.h"

namespace konsivo {

std::int32_t ReadRecordsKeep(const std::string& iniPath)
{
    return iniReadCount(iniPath, main_ini::Records, main_ini::Keep, RecordsKeepDefault);
}

}  // namespace konsivo
