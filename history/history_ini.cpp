/*
 * Reads how many days of runs to keep, falling back to the default.
 */
#include "history/history_ini.h"

#include "files/main_ini.h"
#include "platform/ini.h"

namespace konsivo {

std::int32_t ReadHistoryDays(const std::string& iniPath)
{
    return iniReadCount(iniPath, main_ini::History, main_ini::Days, HistoryDaysDefault);
}

}  // namespace konsivo
