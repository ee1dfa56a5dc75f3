#pragma once
// The seven file names, full paths set once by the start-up sequence.

#include <string>

namespace konsivo {

struct FileNames {
    std::string ExePath;  // as /proc/self/exe reports it
    std::string BaseName;
    std::string DataDir;
    std::string LogFileName;
    std::string WorkFileName;
    std::string IniFileName;
    std::string StatusFileName;
    std::string SettingsFileName;
};

FileNames& fileNames();

// The names that follow from the executable's path alone: ExePath, BaseName (the path without its
// last three characters, whatever the extension), DataDir (the executable's directory + "data/"),
// LogFileName and WorkFileName (DataDir + BaseName's file-name part + "log" / "wrk") and
// IniFileName (BaseName + "ini"), the last three made absolute.
FileNames deriveFileNames(const std::string& exePath);

}  // namespace konsivo
