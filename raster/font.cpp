#include "raster/font.h"

#include <map>
#include <mutex>
#include <tuple>

#include "raster/canvas.h"
#include "raster/stand_in_faces.h"

namespace konsivo {

namespace {

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Every face opened, by the font it was opened for (names match without regard to case, as the
// systems' font names do); lives until the process ends, since faces outlive canvases.
class FontRegistry {
public:
    static FontRegistry& instance()
    {
        static FontRegistry* registry = new FontRegistry;  // never destroyed
        return *registry;
    }

    void setSource(GlyphSource source)
    {
        std::lock_guard lock(mutex_);
        source_ = source;
    }

    RasterFont* load(const Font& font)
    {
        std::lock_guard lock(mutex_);
        auto key = std::make_tuple(lowered(font.name), font.size, font.bold);
        auto it = faces_.find(key);
        if (it != faces_.end())
            return it->second.get();
        std::unique_ptr<GlyphFace> face = source_(font);
        // A font without a face is not asked for again on every text.
        std::unique_ptr<RasterFont>& slot = faces_[key];
        if (face)
            slot = std::make_unique<RasterFont>(std::move(face));
        return slot.get();
    }

private:
    std::mutex mutex_;
    GlyphSource source_ = openStandInFace;
    std::map<std::tuple<std::string, int, bool>, std::unique_ptr<RasterFont>> faces_;
};

}  // namespace

RasterFont::RasterFont(std::unique_ptr<GlyphFace> face)
    : face_(std::move(face)),
      ascent_(face_->ascent()),
      lineHeight_(face_->lineHeight())
{}

RasterFont::~RasterFont() = default;

const MonoGlyph& RasterFont::glyph(unsigned char byte)
{
    std::unique_ptr<MonoGlyph>& slot = glyphs_[byte];
    if (!slot)
        slot = std::make_unique<MonoGlyph>(face_->render(byte));
    return *slot;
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

void setGlyphSource(GlyphSource source) { FontRegistry::instance().setSource(source); }

RasterFont* rasterFont(const Font& font) { return FontRegistry::instance().load(font); }

int fontLineHeight(const Font& font)
{
    RasterFont* f = rasterFont(font);
    return f ? f->lineHeight() : 0;
}

}  // namespace konsivo
