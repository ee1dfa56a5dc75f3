#pragma once
// Where the face of a family lives: fontconfig's answer on Linux; on Windows the face files of the
// program folder's fonts\ folder or the system's Fonts folder (font_match_win32.cpp).

#include <string>

#include "raster/stand_in_faces.h"

namespace konsivo {

// Once, before the first match.
void initFontMatching();
// The file and face index of family's regular or bold face; an empty file when there is none.
FontFaceInfo matchFontFace(const std::string& family, bool bold);

}  // namespace konsivo
