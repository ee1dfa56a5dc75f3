#pragma once
// The Windows glyph source: GDI's own faces, so that "MS Sans Serif" and "Small Fonts" are the
// real ones on a Windows PC (and "smallfont", a name Windows has no face for, is whatever its font
// mapper picks, as it always was). The font is made with CreateFontW at the height its points give
// at 96 pixels per inch, in the font's weight, without antialiasing; each glyph is drawn with
// TextOutW into a 1-bit DIB section and read back, which serves raster faces and outline faces
// alike (GetGlyphOutline knows no raster faces).

#include <memory>

#include "raster/glyph_source.h"

namespace konsivo {

// The source, for setGlyphSource.
std::unique_ptr<GlyphFace> openGdiFace(const Font& font);

}  // namespace konsivo
