#pragma once
// The rows of an ellipse as the canvas paints them, kept while the box stays: the dial's hub is
// drawn twice a tick in the same box, so its rows are worked out once.

#include <vector>

#include "raster/geometry.h"

namespace konsivo {

class EllipseRows {
public:
    // One row on the image: [first, inFirst) and [inEnd, end) are outline, [inFirst, inEnd)
    // inside; first <= inFirst <= inEnd <= end, and first < end. A row with no inside has
    // inFirst = inEnd = end.
    struct Row {
        int y;
        int first;
        int inFirst;
        int inEnd;
        int end;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // The rows, top down, of the pixels whose centres lie inside the ellipse inscribed in box and
    // that lie in clip; rows without such a pixel are left out. A pixel is inside when its four
    // neighbours all belong to the ellipse, outline otherwise. Worked out again only when box or
    // clip differs from the call before. Callers must clip: clip is box's part on the image,
    // and not empty.
    const std::vector<Row>& rows(const Rect& box, const Rect& clip);

    // The box of the pixels in the rows returned last; empty when there are none.
    const Rect& painted() const { return painted_; }

private:
    std::vector<Row> rows_;
    Rect box_;
    Rect clip_;
    Rect painted_;
    bool kept_ = false;
};

}  // namespace konsivo
