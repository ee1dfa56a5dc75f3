#include "raster/font_match.h"

#include <fontconfig/fontconfig.h>

namespace konsivo {

void initFontMatching() { FcInit(); }

FontFaceInfo matchFontFace(const std::string& family, bool bold)
{
    FontFaceInfo info;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return info;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* best = FcFontMatch(nullptr, pattern, &result);
    if (best) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(best, FC_FILE, 0, &file) == FcResultMatch && file)
            info.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(best, FC_INDEX, 0, &index) == FcResultMatch)
            info.faceIndex = index;
        FcPatternDestroy(best);
    }
    FcPatternDestroy(pattern);
    return info;
}

}  // namespace konsivo
