#pragma once
// How wide the vertical strokes of a text are, so a test can tell bold from regular the way an
// eye does: a stroke a pixel wide reads as regular, two pixels as bold.

#include <algorithm>
#include <vector>

namespace konsivo::test::grid {

// Wherever a column of the box holds at least `minRows` inked pixels one above the other, the
// stroke's width is the narrowest row of ink through that stretch (bars and junctions only
// widen a row). Shorter stretches are diagonals, curves and the ends of bars, not stems.
// `inked(x, y)` answers for 0 <= x < width, 0 <= y < height.
template <class Inked>
std::vector<int> stemWidths(int width, int height, Inked inked, int minRows = 4)
{
    std::vector<int> widths;
    for (int x = 0; x < width; ++x) {
        int y = 0;
        while (y < height) {
            if (!inked(x, y)) {
                ++y;
                continue;
            }
            int end = y;
            while (end < height && inked(x, end))
                ++end;
            if (end - y >= minRows) {
                int narrowest = width;
                for (int row = y; row < end; ++row) {
                    int left = x;
                    int right = x + 1;
                    while (left > 0 && inked(left - 1, row))
                        --left;
                    while (right < width && inked(right, row))
                        ++right;
                    narrowest = std::min(narrowest, right - left);
                }
                widths.push_back(narrowest);
            }
            y = end;
        }
    }
    return widths;
}

}  // namespace konsivo::test::grid
