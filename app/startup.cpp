#include "app/startup.h"

#include <iterator>
#include <string>
#include <string_view>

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

// A file that [General] must name: its full path goes to fullPath and into the log as logName;
// without the key (or with an empty value) the log names shownKey as missing and start-up stops.
bool readGeneralFile(const std::string& ini, const char* key, std::string_view shownKey,
                     std::string_view logName, std::string& fullPath)
{
    const std::string path = iniReadString(ini, main_ini::General, key, "");
    if (path.empty()) {
        WriteLog("# Not found " + std::string(shownKey) + " in [General]");
        return false;
    }
    fullPath = fullPathName(path);
    WriteLog(std::string(logName) + " " + fullPath);
    return true;
}

}  // namespace

InstanceLock::State takeInstanceLock(InstanceLock& instance, const std::string& exePath)
{
    // The data directory's failure to appear shows when the log cannot be created.
    const FileNames names = deriveFileNames(exePath);
    createDirectories(names.DataDir);
    return instance.take(names.LockFileName);
}

StartupResult runStartup(StartupValues& values, const std::string& exePath,
                         const InstanceLock& instance)
{
    FileNames& names = fileNames();
    // The names that follow from the executable alone.
    names = deriveFileNames(exePath);
    createDirectories(names.DataDir);
    createLogFile();
    WriteLog("LogFileName " + names.LogFileName);
    if (instance.state() != InstanceLock::State::Held)
        WriteLog("# Instance lock " + names.LockFileName + ": " + instance.error());

    const std::string& ini = names.IniFileName;
    if (isRegularFile(ini))
        WriteLog("IniFile  " + ini);
    else
        WriteLog("# IniFile not found " + ini);

    if (!readGeneralFile(ini, main_ini::StatusFilePath, "StatusFilePath", "StatusFileName",
                         names.StatusFileName))
        return StartupResult::FatalStop;
    recordStatus(1);

    for (std::size_t tag = 1; tag < std::size(main_ini::LevelKeys); ++tag)
        values.LevelValues[tag] =
            iniReadInteger(ini, main_ini::S_Consistency, main_ini::LevelKeys[tag], 0);
    values.TimeControl1 = iniReadInteger(ini, main_ini::S_Consistency, main_ini::TimeControl1, 0);
    values.TimeControl2 = iniReadInteger(ini, main_ini::S_Consistency, main_ini::TimeControl2, 0);

    // The count wraps around at the top of the 32-bit range rather than overflowing.
    auto count = static_cast<std::uint32_t>(
        iniReadInteger(ini, main_ini::S_Consistency, main_ini::CountFile, 0));
    iniWriteInteger(ini, main_ini::S_Consistency, main_ini::CountFile,
                    static_cast<std::int32_t>(count + 1u));

    // The log says SettingsFilePath although the key is SettingsPath: tools that watch the log
    // match this exact text.
    if (!readGeneralFile(ini, main_ini::SettingsPath, "SettingsFilePath", "SettingsFileName",
                         names.SettingsFileName))
        return StartupResult::FatalStop;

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
