#pragma once
// Pictures of canvas pixels as text, one character a pixel, so a test shows the expected image
// and a failure shows both:
//   '#' black  '.' white  'r' red  'b' blue  'g' green  's' silver  'y' yellow  '?' anything else

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/canvas.h"

namespace konsivo {

inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "[" << r.left << ", " << r.top << ") .. [" << r.right << ", " << r.bottom << ")";
}

}  // namespace konsivo

namespace konsivo::test::grid {

constexpr Color Yellow = rgb(255, 255, 0);

inline char cellOf(Color c)
{
    switch (c) {
    case clBlack: return '#';
    case clWhite: return '.';
    case clRed: return 'r';
    case clBlue: return 'b';
    case clGreen: return 'g';
    case clSilver: return 's';
    case Yellow: return 'y';
    default: return '?';
    }
}

inline Color colorOf(char c)
{
    switch (c) {
    case '#': return clBlack;
    case 'r': return clRed;
    case 'b': return clBlue;
    case 'g': return clGreen;
    case 's': return clSilver;
    case 'y': return Yellow;
    default: return clWhite;
    }
}

// The pixels of the window [x0, x0 + width) x [y0, y0 + height), one line a row.
inline std::vector<std::string> gridOf(const Canvas& canvas, int x0, int y0, int width, int height)
{
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + height; ++y) {
        std::string row;
        for (int x = x0; x < x0 + width; ++x)
            row += cellOf(canvas.pixel(x, y));
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::string> gridOf(const Canvas& canvas)
{
    return gridOf(canvas, 0, 0, canvas.width(), canvas.height());
}

inline std::string joined(const std::vector<std::string>& rows)
{
    std::string out;
    for (const std::string& r : rows)
        out += "  " + r + "\n";
    return out;
}

// The window at (x0, y0) the size of the expected picture looks exactly like it.
inline ::testing::AssertionResult looksLike(const Canvas& canvas,
                                            const std::vector<std::string>& expected, int x0 = 0,
                                            int y0 = 0)
{
    const int width = expected.empty() ? 0 : int(expected[0].size());
    const std::vector<std::string> got = gridOf(canvas, x0, y0, width, int(expected.size()));
    for (int y = 0; y < int(expected.size()); ++y)
        for (int x = 0; x < width; ++x)
            if (got[y][x] != expected[y][x]) {
                std::ostringstream msg;
                msg << "first difference at (" << x0 + x << ", " << y0 + y << "): expected '"
                    << expected[y][x] << "' got '" << got[y][x] << "'\nexpected:\n"
                    << joined(expected) << "got:\n"
                    << joined(got);
                return ::testing::AssertionFailure() << msg.str();
            }
    return ::testing::AssertionSuccess();
}

// Paints a picture onto the canvas with the copy pen mode, as a starting image.
inline void paintGrid(Canvas& canvas, const std::vector<std::string>& rows)
{
    const Pen saved = canvas.pen;
    canvas.pen.mode = PenMode::Copy;
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[y].size()); ++x) {
            canvas.pen.color = colorOf(rows[y][x]);
            canvas.moveTo(x, y);
            canvas.lineTo(x + 1, y);
        }
    canvas.pen = saved;
}

// Two canvases hold the same pixels; the message names the first that differs.
inline ::testing::AssertionResult samePixels(const Canvas& expected, const Canvas& got)
{
    if (expected.width() != got.width() || expected.height() != got.height())
        return ::testing::AssertionFailure()
            << "expected size " << expected.width() << "x" << expected.height() << " got "
            << got.width() << "x" << got.height();
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (expected.pixel(x, y) != got.pixel(x, y))
                return ::testing::AssertionFailure()
                    << "at (" << x << ", " << y << ") expected 0x" << std::hex
                    << expected.pixel(x, y) << " got 0x" << got.pixel(x, y);
    return ::testing::AssertionSuccess();
}

}  // namespace konsivo::test::grid
