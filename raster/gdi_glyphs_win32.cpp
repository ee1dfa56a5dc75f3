#include "raster/gdi_glyphs.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/cp1252.h"
#include "raster/canvas.h"
#include "raster/font.h"

namespace konsivo {

namespace {

constexpr int PointsPerInch = 72;

std::wstring wide(const std::string& ascii)
{
    std::wstring out;
    for (char c : ascii)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

// A memory DC with the font selected and a one-bit DIB section large enough for any one glyph
// of it, with room on either side for the ink an outline face puts beyond its advance.
class GdiFace final : public GlyphFace {
public:
    static std::unique_ptr<GdiFace> open(const Font& font)
    {
        const int height = -::MulDiv(font.size, PixelsPerInch, PointsPerInch);
        const std::wstring name = wide(font.name);
        HFONT hfont =
            ::CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name.c_str());
        if (!hfont)
            return nullptr;
        HDC dc = ::CreateCompatibleDC(nullptr);
        if (!dc) {
            ::DeleteObject(hfont);
            return nullptr;
        }
        std::unique_ptr<GdiFace> face(new GdiFace(dc, hfont));
        if (!face->prepare())
            return nullptr;
        return face;
    }

    ~GdiFace() override
    {
        if (oldBitmap_)
            ::SelectObject(dc_, oldBitmap_);
        if (oldFont_)
            ::SelectObject(dc_, oldFont_);
        if (bitmap_)
            ::DeleteObject(bitmap_);
        ::DeleteObject(font_);
        ::DeleteDC(dc_);
    }
    GdiFace(const GdiFace&) = delete;
    GdiFace& operator=(const GdiFace&) = delete;

    int ascent() const override { return ascent_; }
    int lineHeight() const override { return lineHeight_; }
    MonoGlyph render(unsigned char byte) override;

private:
    GdiFace(HDC dc, HFONT font)
        : dc_(dc),
          font_(font)
    {}

    bool prepare()
    {
        oldFont_ = ::SelectObject(dc_, font_);
        TEXTMETRICW metrics{};
        if (!::GetTextMetricsW(dc_, &metrics))
            return false;
        ascent_ = metrics.tmAscent;
        lineHeight_ = metrics.tmHeight;
        margin_ = std::max<int>(metrics.tmHeight, 4);
        width_ = metrics.tmMaxCharWidth + 2 * margin_;
        height_ = metrics.tmHeight;
        // Rows padded to 32 bits; top down; colour 0 black (ink), 1 white.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[2];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width_;
        info.header.biHeight = -height_;
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        info.header.biCompression = BI_RGB;
        info.colors[1] = RGBQUAD{255, 255, 255, 0};
        bitmap_ = ::CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                     &bits_, nullptr, 0);
        if (!bitmap_ || !bits_)
            return false;
        oldBitmap_ = ::SelectObject(dc_, bitmap_);
        ::SetTextColor(dc_, RGB(0, 0, 0));
        ::SetBkMode(dc_, TRANSPARENT);
        ::SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
        return true;
    }

    bool ink(int x, int y) const
    {
        const int stride = ((width_ + 31) / 32) * 4;
        const auto* row = static_cast<const unsigned char*>(bits_) + std::ptrdiff_t(y) * stride;
        return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
    }

    HDC dc_;
    HFONT font_;
    HGDIOBJ oldFont_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    void* bits_ = nullptr;
    int ascent_ = 0;
    int lineHeight_ = 0;
    int margin_ = 0;
    int width_ = 0;
    int height_ = 0;
};

MonoGlyph GdiFace::render(unsigned char byte)
{
    MonoGlyph out;
    const wchar_t c = static_cast<wchar_t>(windows1252ToUnicode(byte));
    SIZE extent{};
    if (!::GetTextExtentPoint32W(dc_, &c, 1, &extent))
        return out;
    ::PatBlt(dc_, 0, 0, width_, height_, WHITENESS);
    ::TextOutW(dc_, margin_, 0, &c, 1);
    ::GdiFlush();
    int left = width_, right = -1, top = height_, bottom = -1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (ink(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    out.advance = extent.cx;
    if (right < 0)
        return out;  // a blank: room, no ink
    out.left = left - margin_;
    out.top = ascent_ - top;
    out.width = right - left + 1;
    out.height = bottom - top + 1;
    out.bits.reserve(std::size_t(out.width) * std::size_t(out.height));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            out.bits.push_back(ink(x, y) ? 1 : 0);
    return out;
}

}  // namespace

std::unique_ptr<GlyphFace> openGdiFace(const Font& font) { return GdiFace::open(font); }

}  // namespace konsivo
