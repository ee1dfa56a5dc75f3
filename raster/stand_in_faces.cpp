#include "raster/stand_in_faces.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/cp1252.h"
#include "raster/canvas.h"
#include "raster/font.h"
#include "raster/font_match.h"

namespace konsivo {

namespace {

constexpr int PointsPerInch = 72;
constexpr const char* StandInFamily = "Liberation Sans";
constexpr const char* LastResortFamily = "sans-serif";
// The stand-in's bold: its regular glyphs struck twice, the second time a pixel to the right.
constexpr int StandInEmboldenPixels = 1;

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The Windows faces the program names, and how their glyphs compare with the stand-in's at the
// same size in points. "Small Fonts" is drawn a pixel smaller than the sans face, which keeps the
// graph's labels about as small as they were. Windows has no face called "smallfont": its font
// mapper falls back to the default sans face, so that name is drawn like "MS Sans Serif" (and the
// dial's caption keeps its size when the name changes under it).
struct StandIn {
    const char* name;
    int pixelAdjust;
};
constexpr StandIn StandIns[] = {
    {"ms sans serif", 0},
    {"small fonts", -1},
    {"smallfont", 0},
};

const StandIn* standInFor(std::string_view name)
{
    const std::string key = lowered(name);
    for (const StandIn& s : StandIns)
        if (key == s.name)
            return &s;
    return nullptr;
}

class FreeTypeFace final : public GlyphFace {
public:
    FreeTypeFace(FT_Face face, int embolden)
        : face_(face),
          embolden_(embolden)
    {
        const FT_Size_Metrics& m = face_->size->metrics;
        ascent_ = int((m.ascender + 63) >> 6);
        lineHeight_ = ascent_ - int(m.descender >> 6);
    }
    ~FreeTypeFace() override { FT_Done_Face(face_); }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    int ascent() const override { return ascent_; }
    int lineHeight() const override { return lineHeight_; }
    MonoGlyph render(unsigned char byte) override;

private:
    FT_Face face_;
    int embolden_;  // pixels
    int ascent_ = 0;
    int lineHeight_ = 0;
};

MonoGlyph FreeTypeFace::render(unsigned char byte)
{
    MonoGlyph out;
    const FT_UInt index = FT_Get_Char_Index(face_, windows1252ToUnicode(byte));
    if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return out;  // an unloadable glyph draws nothing and takes no room
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int sourceWidth = int(bm.width);
    auto source = [&](int x, int y) {
        if (x < 0 || x >= sourceWidth)
            return false;
        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        return bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0
                                                   : row[x] >= 128;
    };
    // A bold drawn from the regular face strikes each glyph again a pixel further right, as
    // Windows makes bold from a raster face: every stem, a pixel wide in the hinted regular
    // glyphs, comes out two wide, and glyph and advance grow by that pixel. Widening the outline
    // instead does not give that: the one-bit hinting leaves stems a little narrower or wider
    // than a pixel, and a stem widened by a pixel then covers one pixel or three.
    const int strikes = 1 + embolden_;
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.width = sourceWidth > 0 ? sourceWidth + strikes - 1 : 0;
    out.height = int(bm.rows);
    out.advance = int((g->advance.x + 32) >> 6) + strikes - 1;
    out.bits.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            bool on = false;
            for (int k = 0; k < strikes && !on; ++k)
                on = source(x - k, y);
            out.bits[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = on ? 1 : 0;
        }
    return out;
}

// Owns FreeType and the answers of the face lookup (font_match.h); lives until the process ends.
class FaceFinder {
public:
    static FaceFinder& instance()
    {
        static FaceFinder* finder = new FaceFinder;  // never destroyed: faces outlive canvases
        return *finder;
    }

    FontFaceInfo info(const Font& font)
    {
        std::lock_guard lock(mutex_);
        return infoLocked(font);
    }

    std::unique_ptr<GlyphFace> open(const Font& font)
    {
        std::lock_guard lock(mutex_);
        const FontFaceInfo info = infoLocked(font);
        if (info.file.empty() || !library_)
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, info.file.c_str(), info.faceIndex, &face) != 0)
            return nullptr;
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(info.pixelSize)) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        return std::make_unique<FreeTypeFace>(face, info.emboldenPixels);
    }

private:
    FaceFinder()
    {
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
        initFontMatching();
    }

    FontFaceInfo infoLocked(const Font& font)
    {
        const StandIn* s = standInFor(font.name);
        const std::string family = s ? StandInFamily : font.name;
        // A stand-in's bold is drawn from its regular face.
        const bool boldFace = font.bold && !s;
        auto key = std::make_pair(lowered(family), boldFace);
        auto it = files_.find(key);
        if (it == files_.end()) {
            FontFaceInfo found = matchFontFace(family, boldFace);
            if (found.file.empty())
                found = matchFontFace(LastResortFamily, boldFace);
            it = files_.emplace(key, found).first;
        }
        FontFaceInfo info = it->second;
        info.pixelSize = fontPixelSize(font.name, font.size);
        info.emboldenPixels = font.bold && s ? StandInEmboldenPixels : 0;
        return info;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    std::map<std::pair<std::string, bool>, FontFaceInfo> files_;
};

}  // namespace

int fontPixelSize(std::string_view name, int pointSize)
{
    const StandIn* s = standInFor(name);
    const int adjust = s ? s->pixelAdjust : 0;
    const double px = std::nearbyint(double(pointSize) * PixelsPerInch / PointsPerInch) + adjust;
    return px < 1 ? 1 : int(px);
}

FontFaceInfo fontFaceInfo(const Font& font) { return FaceFinder::instance().info(font); }

std::unique_ptr<GlyphFace> openStandInFace(const Font& font)
{
    return FaceFinder::instance().open(font);
}

}  // namespace konsivo
