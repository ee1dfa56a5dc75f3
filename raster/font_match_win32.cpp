// Face files on Windows, where there is no fontconfig: the program folder's fonts\ folder first (an
// integrator may put the Linux edition's stand-in, Liberation Sans, there), then the system's
// Fonts folder. The stand-in family is Liberation Sans when installed, else the TrueType heir of
// "MS Sans Serif" (Microsoft Sans Serif) or Arial, which every Windows has.

#include <windows.h>

#include <initializer_list>
#include <vector>

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/system_path_win32.h"
#include "raster/font_match.h"

namespace konsivo {
namespace {

struct FaceFiles {
    const char* regular;
    const char* bold;
};

std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::vector<FaceFiles> candidates(const std::string& family)
{
    const std::string key = lowered(family);
    const FaceFiles liberation{"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"};
    if (key == "liberation sans")
        return {liberation};
    if (key == "sans-serif" || key == "sans")
        return {liberation,
                {"micross.ttf", "micross.ttf"},
                {"arial.ttf", "arialbd.ttf"},
                {"tahoma.ttf", "tahomabd.ttf"}};
    if (key == "arial")
        return {{"arial.ttf", "arialbd.ttf"}};
    if (key == "tahoma")
        return {{"tahoma.ttf", "tahomabd.ttf"}};
    return {};
}

std::vector<std::string> fontFolders()
{
    std::vector<std::string> folders;
    folders.push_back(std::string(directoryPart(executablePath())) + "fonts\\");
    wchar_t windows[MAX_PATH] = {};
    UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        folders.push_back(codePageText(std::wstring_view(windows, n)) + "\\Fonts\\");
    return folders;
}

}  // namespace

void initFontMatching() {}

FontFaceInfo matchFontFace(const std::string& family, bool bold)
{
    FontFaceInfo info;
    const std::vector<std::string> folders = fontFolders();
    for (const FaceFiles& files : candidates(family)) {
        for (const std::string& folder : folders) {
            const std::string path = folder + (bold ? files.bold : files.regular);
            if (isRegularFile(path)) {
                info.file = path;
                return info;
            }
        }
    }
    return info;
}

}  // namespace konsivo
