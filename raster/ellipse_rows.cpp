#include "raster/ellipse_rows.h"

#include <algorithm>
#include <cmath>

namespace konsivo {

namespace {

// The pixels of one row inside an ellipse: first <= x <= last, empty when first > last.
struct Span {
    long long first = 1;
    long long last = 0;
};

// The ellipse inscribed in the box [x1, x2) x [y1, y2). In doubled coordinates about the box
// centre a pixel centre is X = 2x + 1 - (x1 + x2), Y likewise, and lies inside when
// X²H² + Y²W² <= W²H².
class EllipseShape {
public:
    explicit EllipseShape(const Rect& box)
        : x1_(box.left),
          y1_(box.top),
          y2_(box.bottom),
          w_((long long)box.right - box.left),
          h_((long long)box.bottom - box.top),
          sumX_((long long)box.left + box.right)
    {}

    Span row(long long y) const
    {
        Span s;
        if (y < y1_ || y >= y2_)
            return s;
        const long long Y = 2 * y + 1 - ((long long)y1_ + y2_);
        // Half-width estimate, then the exact test settles the edge pixels.
        const double half = double(w_) *
            std::sqrt(std::max(0.0, 1.0 - double(Y) * double(Y) / (double(h_) * double(h_))));
        long long last = (long long)std::floor((half - 1.0 + double(sumX_)) / 2.0);
        last = std::clamp(last, (long long)x1_ - 1, (long long)x1_ + w_ - 1);
        while (last + 1 < x1_ + w_ && inside(last + 1, Y))
            ++last;
        while (last >= x1_ && !inside(last, Y))
            --last;
        if (last < x1_)
            return s;
        // Symmetric about the box centre.
        s.first = sumX_ - 1 - last;
        s.last = last;
        return s;
    }

private:
    bool inside(long long x, long long Y) const
    {
        const long long X = 2 * x + 1 - sumX_;
        if (w_ <= Exact && h_ <= Exact)
            return X * X * h_ * h_ + Y * Y * w_ * w_ <= w_ * w_ * h_ * h_;
        using L = long double;
        return L(X) * L(X) * L(h_) * L(h_) + L(Y) * L(Y) * L(w_) * L(w_) <=
            L(w_) * L(w_) * L(h_) * L(h_);
    }

    static constexpr long long Exact = 30000;  // below this the products fit in 64 bits
    int x1_, y1_, y2_;
    long long w_, h_, sumX_;
};

}  // namespace

const std::vector<EllipseRows::Row>& EllipseRows::rows(const Rect& box, const Rect& clip)
{
    if (kept_ && box == box_ && clip == clip_)
        return rows_;
    rows_.clear();
    painted_ = Rect{};
    const EllipseShape shape(box);
    auto clampX = [&clip](long long x) {
        return int(std::clamp(x, (long long)clip.left, (long long)clip.right));
    };
    Span above = shape.row((long long)clip.top - 1);
    Span here = shape.row(clip.top);
    for (int y = clip.top; y < clip.bottom; ++y) {
        const Span below = shape.row((long long)y + 1);
        if (here.first <= here.last) {
            const long long inFirst = std::max({here.first + 1, above.first, below.first});
            const long long inLast = std::min({here.last - 1, above.last, below.last});
            const int first = clampX(here.first);
            const int afterLast = clampX(here.last + 1);
            const int inBegin = inFirst > inLast ? afterLast : std::max(first, clampX(inFirst));
            const int inEnd =
                inFirst > inLast ? afterLast : std::min(afterLast, clampX(inLast + 1));
            const Row row = inBegin < inEnd ? Row{y, first, inBegin, inEnd, afterLast}
                                            : Row{y, first, afterLast, afterLast, afterLast};
            if (row.first < row.end) {
                painted_ = rows_.empty() ? Rect{row.first, y, row.end, y + 1}
                                         : Rect{std::min(painted_.left, row.first), painted_.top,
                                                std::max(painted_.right, row.end), y + 1};
                rows_.push_back(row);
            }
        }
        above = here;
        here = below;
    }
    box_ = box;
    clip_ = clip;
    kept_ = true;
    return rows_;
}

}  // namespace konsivo
