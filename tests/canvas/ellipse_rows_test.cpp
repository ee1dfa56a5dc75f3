#include "raster/ellipse_rows.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/pixel_grid.h"

namespace konsivo {

void PrintTo(const EllipseRows::Row& r, std::ostream* os)
{
    *os << "{y " << r.y << ": " << r.first << " [" << r.inFirst << ", " << r.inEnd << ") " << r.end
        << "}";
}

namespace {

using Rows = std::vector<EllipseRows::Row>;

// Whether the centre of pixel (x, y) lies inside the ellipse inscribed in box, worked out the
// long way: in doubled coordinates about the box centre, (X / W)² + (Y / H)² <= 1.
bool centreInside(const Rect& box, long long x, long long y)
{
    const long long w = (long long)box.right - box.left;
    const long long h = (long long)box.bottom - box.top;
    const long long X = 2 * x + 1 - ((long long)box.left + box.right);
    const long long Y = 2 * y + 1 - ((long long)box.top + box.bottom);
    return X * X * h * h + Y * Y * w * w <= w * w * h * h;
}

// The rows as the type promises them, pixel by pixel: outline where a neighbour is outside,
// inside otherwise, only the pixels in clip.
Rows expectedRows(const Rect& box, const Rect& clip)
{
    Rows rows;
    for (int y = clip.top; y < clip.bottom; ++y) {
        std::vector<int> in;
        std::vector<int> inner;
        for (int x = clip.left; x < clip.right; ++x) {
            if (!centreInside(box, x, y))
                continue;
            in.push_back(x);
            if (centreInside(box, x - 1, y) && centreInside(box, x + 1, y) &&
                centreInside(box, x, y - 1) && centreInside(box, x, y + 1))
                inner.push_back(x);
        }
        if (in.empty())
            continue;
        const int end = in.back() + 1;
        rows.push_back(inner.empty()
                           ? EllipseRows::Row{y, in.front(), end, end, end}
                           : EllipseRows::Row{y, in.front(), inner.front(), inner.back() + 1, end});
    }
    return rows;
}

TEST(EllipseRows, SplitEachRowIntoOutlineAndInside)
{
    EllipseRows rows;
    // The small ellipse of the canvas's own pictures: ".##.", "#rr#", "#rr#", ".##.".
    const Rect box{0, 0, 4, 4};
    EXPECT_EQ(rows.rows(box, box),
              (Rows{{0, 1, 3, 3, 3}, {1, 0, 1, 3, 4}, {2, 0, 1, 3, 4}, {3, 1, 3, 3, 3}}));
    EXPECT_EQ(rows.painted(), box);
    // Clipped to its right half and lower three rows.
    EXPECT_EQ(rows.rows(box, Rect{2, 1, 4, 4}),
              (Rows{{1, 2, 2, 3, 4}, {2, 2, 2, 3, 4}, {3, 2, 3, 3, 3}}));
    EXPECT_EQ(rows.painted(), (Rect{2, 1, 4, 4}));
}

TEST(EllipseRows, MatchPixelByPixelForEveryBoxAndClip)
{
    // Boxes of every size up to 10 x 9 at offsets that push them past each edge of images from
    // 1 x 1 to 7 x 6. One object for all, so rows kept from a box or a clip before would show.
    EllipseRows rows;
    int compared = 0;
    for (int imageW = 1; imageW <= 7; imageW += 3)
        for (int imageH = 1; imageH <= 6; imageH += 5)
            for (int w = 1; w <= 10; ++w)
                for (int h = 1; h <= 9; ++h)
                    for (int left = -w; left <= imageW; ++left)
                        for (int top = -h; top <= imageH; ++top) {
                            const Rect box{left, top, left + w, top + h};
                            const Rect clip{std::max(left, 0), std::max(top, 0),
                                            std::min(left + w, imageW), std::min(top + h, imageH)};
                            if (clip.isEmpty())
                                continue;
                            const Rows expected = expectedRows(box, clip);
                            Rect painted{};
                            for (const EllipseRows::Row& r : expected)
                                painted = painted.isEmpty()
                                    ? Rect{r.first, r.y, r.end, r.y + 1}
                                    : Rect{std::min(painted.left, r.first), painted.top,
                                           std::max(painted.right, r.end), r.y + 1};
                            for (int call = 0; call < 2; ++call) {
                                ASSERT_EQ(rows.rows(box, clip), expected)
                                    << "box " << testing::PrintToString(box) << " clip "
                                    << testing::PrintToString(clip)
                                    << (call ? ", asked again" : "");
                                ASSERT_EQ(rows.painted(), painted)
                                    << "box " << testing::PrintToString(box);
                            }
                            ++compared;
                        }
    EXPECT_GT(compared, 1000);
}

TEST(EllipseRows, SameBoxOnAnotherClipIsWorkedOutAgain)
{
    EllipseRows rows;
    const Rect box{-3, -2, 9, 8};
    const Rect whole{0, 0, 9, 8};
    const Rect corner{0, 0, 3, 3};
    const Rows wholeRows = expectedRows(box, whole);
    EXPECT_EQ(rows.rows(box, whole), wholeRows);
    EXPECT_EQ(rows.rows(box, corner), expectedRows(box, corner));
    EXPECT_EQ(rows.rows(box, whole), wholeRows);
}

}  // namespace
}  // namespace konsivo
