#pragma once
// The stand-in glyph source: FreeType over installed faces (the source on Linux). The Windows faces the program names are not
// installed on Linux. "MS Sans Serif", "Small Fonts" and "smallfont" (a name Windows itself has no
// face for and maps to its default sans face) resolve to Liberation Sans, whose widths are close
// to the originals; fontconfig is asked for that family by name and its answer is checked,
// because its own substitutes for the Windows names are wider. Any other name is looked up
// through fontconfig as it stands.
//
// The bold of those names is the regular face struck twice, a pixel apart, as Windows makes bold
// from a raster face: every stem comes out 2 pixels wide, as in "MS Sans Serif" bold. Hinted
// for one-bit output at these sizes, Liberation Sans Bold has 1-pixel stems in most glyphs and
// reads as regular.

#include <memory>
#include <string>
#include <string_view>

#include "raster/glyph_source.h"

namespace konsivo {

struct Font;

// Where a face lives, for a front end that wants to show text in the same face.
struct FontFaceInfo {
    std::string file;  // empty when no face could be found
    int faceIndex = 0;  // within the file
    int pixelSize = 0;  // the em size in pixels
    // Pixels by which every stroke, glyph and advance is widened (the bold of a face that has
    // none fit for one-bit glyphs); 0 draws the face as it is.
    int emboldenPixels = 0;
};

// The source: the stand-in face for the font.
std::unique_ptr<GlyphFace> openStandInFace(const Font& font);

// The face and pixel size a canvas font is drawn with.
FontFaceInfo fontFaceInfo(const Font& font);

// The pixel size a face is set to for a size in points under the given name.
int fontPixelSize(std::string_view name, int pointSize);

}  // namespace konsivo
