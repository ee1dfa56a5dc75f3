#include "history/history_ini.h"

#include "platform/ini.h"

namespace konsivo {

std::int32_t readHistoryDays(const std::string& iniPath)
{
    return iniReadCount(iniPath, HistorySection, HistoryDaysKey, HistoryDaysDefault);
}

}  // namespace konsivo
