#include "records/records_ini.h"

#include "platform/ini.h"

namespace konsivo {

std::int32_t readRecordsKeep(const std::string& iniPath)
{
    return iniReadCount(iniPath, RecordsSection, RecordsKeepKey, RecordsKeepDefault);
}

}  // namespace konsivo
