#include "app/startup.h"

#include <iterator>
#include <string>

#include "files/file_names.h"
#include "files/log.h"
#include "files/main_ini.h"
#include "files/status.h"
#include "link/plant_link.h"
#include "platform/file_ops.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace konsivo {
namespace {

void recordStatus(std::int32_t code)
{
    if (!WriteStatus(code))
        WriteLog("#  unwritten status");
}

}  // namespace

StartupResult RunStartup(StartupValues& values, const std::string& exePath)
{
    FileNames& names = fileNames();
    // The names that follow from the executable alone; the data directory's failure to appear
    // shows when the log cannot be created.
    names = deriveFileNames(exePath);
    createDirectories(names.DataDir);
    CreateLogFile();
    WriteLog("LogFileName " + names.LogFileName);

    const std::string& ini = names.IniFileName;
    if (isRegularFile(ini))
        WriteLog("IniFile  " + ini);
    else
        WriteLog("# IniFile not found " + ini);

    std::string statusPath = iniReadString(ini, main_ini::General, main_ini::StatusFilePath, "");
    if (statusPath.empty()) {
        WriteLog("# Not found StatusFilePath in [General]");
        return StartupResult::FatalStop;
    }
    names.StatusFileName = fullPathName(statusPath);
    WriteLog("StatusFileName " + names.StatusFileName);
    recordStatus(1);

    for (std::size_t tag = 1; tag < std::size(main_ini::LevelKeys); ++tag)
        values.LevelValues[tag] = iniReadInteger(ini, main_ini::S_Consistency, main_ini::LevelKeys[tag], 0);
    values.TimeControl1 = iniReadInteger(ini, main_ini::S_Consistency, main_ini::TimeControl1, 0);
    values.TimeControl2 = iniReadInteger(ini, main_ini::S_Consistency, main_ini::TimeControl2, 0);

    // The count wraps around at the top of the 32-bit range rather than overflowing.
    auto count = static_cast<std::uint32_t>(
        iniReadInteger(ini, main_ini::S_Consistency, main_ini::CountFile, 0));
    iniWriteInteger(ini, main_ini::S_Consistency, main_ini::CountFile,
                    static_cast<std::int32_t>(count + 1u));

    std::string settingsPath = iniReadString(ini, main_ini::General, main_ini::SettingsPath, "");
    if (settingsPath.empty()) {
        // The text says SettingsFilePath although the key is SettingsPath: tools that watch the
        // log match this exact text.
        WriteLog("# Not found SettingsFilePath in [General]");
        return StartupResult::FatalStop;
    }
    names.SettingsFileName = fullPathName(settingsPath);
    WriteLog("SettingsFileName " + names.SettingsFileName);

    std::int32_t opened = linkOpen(names.ExePath);
    if (opened < 1) {
        WriteLog("# Error MemShOpen " + std::to_string(opened));
        return StartupResult::FatalStop;
    }
    WriteLog("MemShOpen " + std::to_string(opened));

    for (const PlantVariable& p : PlantVariables) {
        std::int32_t ident = linkIdentify(p.var);
        WriteLog(std::string("Ident ") + p.name + " - " + std::to_string(ident));
        if (p.batch)
            linkAllocateBuffer(p.var);
    }

    recordStatus(2);
    WriteLog("***");
    return StartupResult::Completed;
}

}  // namespace konsivo
