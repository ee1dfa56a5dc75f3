#pragma once
// The file names, full paths set once by the start-up sequence.

#include <string>

namespace konsivo {

struct FileNames {
    std::string ExePath;  // as /proc/self/exe reports it
    std::string BaseName;
    std::string DataDir;
    std::string LogFileName;
    std::string WorkFileName;
    // The one program of a folder holds a lock on it (platform/instance_lock.h); named after the
    // folder's program, not the executable, since the folder's data directory is shared.
    std::string LockFileName;
    std::string IniFileName;
    std::string StatusFileName;
    std::string SettingsFileName;
};

FileNames& fileNames();

// The names that follow from the executable's path alone: ExePath, BaseName (the path without its
// last three characters, whatever the extension), DataDir (the executable's directory + "data/"),
// LogFileName and WorkFileName (DataDir + BaseName's file-name part + "log" / "wrk"), LockFileName
// (DataDir + "konsivo.lock") and IniFileName (BaseName + "ini"), the last four made absolute.
FileNames deriveFileNames(const std::string& exePath);

}  // namespace konsivo
