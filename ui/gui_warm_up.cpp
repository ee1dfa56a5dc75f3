#include "ui/gui_warm_up.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <QLibraryInfo>

#include "raster/canvas.h"
#include "raster/font.h"
#include "ui/x11_display.h"

namespace konsivo {

namespace {

// The files the toolkit loads on X, beside its plugin folder: the platform plugin and the
// compose input method (its default when none is named).
constexpr const char* PlatformPlugin = "/platforms/libqxcb.so";
constexpr const char* ComposePlugin =
    "/platforminputcontexts/libcomposeplatforminputcontextplugin.so";
// Loaded by the plugin by name for the window's cursors.
constexpr const char* CursorLibrary = "libXcursor.so.1";

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool pluginPathNamed(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platformpluginpath") == 0)
            return true;
    return isSet("QT_QPA_PLATFORM_PLUGIN_PATH") || isSet("QT_PLUGIN_PATH");
}

// Loaded as the toolkit loads a plugin (symbols bound when first called, kept to the library),
// and never unloaded: the toolkit keeps its plugins to the process's end too, and finds this one
// in the loader's list when it asks for the same file.
void loadLibrary(const std::string& file) { (void)::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL); }

// The configuration, the caches of every font folder, and the font list the toolkit's font
// database asks for when it is first used (each font's names, style, files and coverage).
void prepareFontconfig()
{
    if (FcInit() == FcFalse)
        return;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(
        FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_FILE, FC_INDEX, FC_LANG,
        FC_CHARSET, FC_FOUNDRY, FC_SCALABLE, FC_PIXEL_SIZE, FC_WIDTH, FC_CAPABILITY, FC_FONTFORMAT,
        FC_COLOR, FC_SYMBOL, static_cast<char*>(nullptr));
    if (all != nullptr && objects != nullptr) {
        if (FcFontSet* fonts = FcFontList(nullptr, all, objects))
            FcFontSetDestroy(fonts);
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (all != nullptr)
        FcPatternDestroy(all);
}

}  // namespace

std::vector<BackgroundSteps::Step> guiWarmUpSteps(int argc, char** argv)
{
    std::vector<BackgroundSteps::Step> steps;
    if (toolkitRunsOnX(argc, argv) && !pluginPathNamed(argc, argv)) {
        const std::string plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
        const bool composeInput = !isSet("QT_IM_MODULE") && !isSet("QT_IM_MODULES");
        steps.emplace_back([plugins, composeInput] {
            loadLibrary(plugins + PlatformPlugin);
            loadLibrary(CursorLibrary);
            if (composeInput)
                loadLibrary(plugins + ComposePlugin);
        });
    }
    steps.emplace_back(prepareFontconfig);
    // The form's font: the canvases draw in it and the form's own texts take its face.
    steps.emplace_back([] { (void)rasterFont(Font{}); });
    return steps;
}

}  // namespace konsivo
