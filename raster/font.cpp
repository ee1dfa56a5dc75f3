#include "raster/font.h"

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/cp1252.h"
#include "raster/canvas.h"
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

}  // namespace

int fontPixelSize(std::string_view name, int pointSize)
{
    const StandIn* s = standInFor(name);
    const int adjust = s ? s->pixelAdjust : 0;
    const double px = std::nearbyint(double(pointSize) * PixelsPerInch / PointsPerInch) + adjust;
    return px < 1 ? 1 : int(px);
}

struct RasterFont::Impl {
    FT_Face face = nullptr;
    int embolden = 0;  // pixels
    ~Impl()
    {
        if (face)
            FT_Done_Face(face);
    }
};

RasterFont::RasterFont(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{}

RasterFont::~RasterFont() = default;

const MonoGlyph& RasterFont::glyph(unsigned char byte)
{
    std::unique_ptr<MonoGlyph>& slot = glyphs_[byte];
    if (slot)
        return *slot;
    slot = std::make_unique<MonoGlyph>();
    FT_Face face = impl_->face;
    const FT_UInt index = FT_Get_Char_Index(face, windows1252ToUnicode(byte));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return *slot;  // an unloadable glyph draws nothing and takes no room
    const FT_GlyphSlot g = face->glyph;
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
    const int strikes = 1 + impl_->embolden;
    MonoGlyph& out = *slot;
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

int RasterFont::textWidth(std::string_view text)
{
    int w = 0;
    for (char c : text)
        w += glyph(static_cast<unsigned char>(c)).advance;
    return w;
}

const std::vector<std::uint32_t>& TextRun::pixels(std::uint32_t background, std::uint32_t inkColor)
{
    if (painted_ && background == background_ && inkColor == inkColor_)
        return pixels_;
    pixels_.assign(std::size_t(width) * std::size_t(height), background);
    for (const Ink& p : ink)
        pixels_[std::size_t(p.y) * std::size_t(width) + std::size_t(p.x)] = inkColor;
    background_ = background;
    inkColor_ = inkColor;
    painted_ = true;
    return pixels_;
}

TextRun& RasterFont::run(std::string_view text)
{
    // Texts change with values (the graph's marks), so the cache is bounded; dropping it all
    // now and then costs a few layouts.
    constexpr std::size_t MaxRuns = 512;
    // The same text as last time (the caption, drawn twice a tick) needs no hashing.
    if (lastRun_ && text == lastText_)
        return *lastRun_;
    auto it = runs_.find(std::string(text));
    if (it != runs_.end()) {
        lastText_.assign(text);
        lastRun_ = &it->second;
        return it->second;
    }
    if (runs_.size() >= MaxRuns) {
        runs_.clear();
        lastRun_ = nullptr;
    }
    TextRun r;
    r.width = textWidth(text);
    r.height = lineHeight_;
    int penX = 0;
    for (char c : text) {
        const MonoGlyph& g = glyph(static_cast<unsigned char>(c));
        for (int row = 0; row < g.height; ++row) {
            const int y = ascent_ - g.top + row;
            if (y < 0 || y >= lineHeight_)
                continue;  // the box is the line: nothing is drawn outside it
            for (int col = 0; col < g.width; ++col) {
                const int x = penX + g.left + col;
                if (x >= 0 && x < r.width &&
                    g.bits[std::size_t(row) * std::size_t(g.width) + std::size_t(col)] != 0)
                    r.ink.push_back(TextRun::Ink{x, y});
            }
        }
        penX += g.advance;
    }
    TextRun& laidOut = runs_.emplace(std::string(text), std::move(r)).first->second;
    lastText_.assign(text);
    lastRun_ = &laidOut;
    return laidOut;
}

// Owns FreeType, fontconfig's answers and every face loaded; lives until the process ends.
class FontRegistry {
public:
    static FontRegistry& instance()
    {
        static FontRegistry* registry =
            new FontRegistry;  // never destroyed: faces outlive canvases
        return *registry;
    }

    FontFaceInfo info(const Font& font)
    {
        std::lock_guard lock(mutex_);
        return infoLocked(font);
    }

    RasterFont* load(const Font& font)
    {
        std::lock_guard lock(mutex_);
        const FontFaceInfo info = infoLocked(font);
        if (info.file.empty() || !library_)
            return nullptr;
        auto key = std::make_tuple(info.file, info.faceIndex, info.pixelSize, info.emboldenPixels);
        auto it = faces_.find(key);
        if (it != faces_.end())
            return it->second.get();
        auto impl = std::make_unique<RasterFont::Impl>();
        impl->embolden = info.emboldenPixels;
        RasterFont* result = nullptr;
        if (FT_New_Face(library_, info.file.c_str(), info.faceIndex, &impl->face) == 0 &&
            FT_Set_Pixel_Sizes(impl->face, 0, FT_UInt(info.pixelSize)) == 0) {
            const FT_Size_Metrics& m = impl->face->size->metrics;
            std::unique_ptr<RasterFont> face(new RasterFont(std::move(impl)));
            face->info_ = info;
            face->ascent_ = int((m.ascender + 63) >> 6);
            face->lineHeight_ = face->ascent_ - int(m.descender >> 6);
            result = face.get();
            faces_[key] = std::move(face);
        } else {
            faces_[key] = nullptr;  // do not try again on every text
        }
        return result;
    }

private:
    FontRegistry()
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
    std::map<std::tuple<std::string, int, int, int>, std::unique_ptr<RasterFont>> faces_;
};

FontFaceInfo fontFaceInfo(const Font& font) { return FontRegistry::instance().info(font); }

RasterFont* rasterFont(const Font& font) { return FontRegistry::instance().load(font); }

int fontLineHeight(const Font& font)
{
    RasterFont* f = rasterFont(font);
    return f ? f->lineHeight() : 0;
}

}  // namespace konsivo
