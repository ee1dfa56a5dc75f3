// The link as konsivo.exe uses it, on its own: started from a program folder, it loads the
// libsh.dll beside it, identifies the degree, reads it once and closes, logging each result in
// data\probe.log. The loading tests run it from folders they lay out.

#include "files/file_names.h"
#include "files/log.h"
#include "link/plant_link.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

int main()
{
    using namespace konsivo;
    FileNames& names = fileNames();
    names = deriveFileNames(executablePath());
    createDirectories(names.DataDir);
    names.LogFileName = names.DataDir + "probe.log";
    createLogFile();
    WriteLog("exe " + names.ExePath);
    std::int32_t opened = linkOpen(names.ExePath);
    WriteLog("open " + std::to_string(opened));
    if (opened > 0) {
        WriteLog("ident " + std::to_string(linkIdentify(Var::W_Consistency_Degree)));
        const int code = linkRead(Var::W_Consistency_Degree);
        WriteLog("read " + std::to_string(code) + " " +
                 std::to_string(linkByte(Var::W_Consistency_Degree)));
    }
    WriteLog("close " + std::to_string(linkClose()));
    return 0;
}
