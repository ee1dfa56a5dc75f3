#include "files/file_names.h"

#include "platform/paths.h"

namespace konsivo {
namespace {

// Cut from the executable's path to give BaseName: "konsivo.bin" gives "konsivo.".
constexpr std::size_t ExtensionCut = 3;
constexpr const char* DataDirName = "data";
constexpr const char* LockName = "konsivo.lock";

}  // namespace

FileNames& fileNames()
{
    static FileNames names;
    return names;
}

FileNames deriveFileNames(const std::string& exePath)
{
    FileNames names;
    names.ExePath = exePath;
    names.BaseName =
        exePath.substr(0, exePath.size() > ExtensionCut ? exePath.size() - ExtensionCut : 0);
    names.DataDir = std::string(directoryPart(exePath)) + DataDirName + pathSeparator();
    std::string file(fileNamePart(names.BaseName));
    names.LogFileName = fullPathName(names.DataDir + file + "log");
    names.WorkFileName = fullPathName(names.DataDir + file + "wrk");
    names.LockFileName = fullPathName(names.DataDir + LockName);
    names.IniFileName = fullPathName(names.BaseName + "ini");
    return names;
}

}  // namespace konsivo
