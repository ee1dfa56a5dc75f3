#include "records/records_ini.h"

#include "platform/ini.h"

namespace konsivo {

std::int32_t ReadRecordsKeep(const std::string& iniPath)
{
    return iniReadCount(iniPath, RecordsSection, RecordsKeepKey, RecordsKeepDefault);
}

}  // namespace konsivo
