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

}  // namespace konsivo
