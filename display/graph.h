#pragma once
// The time graph on Image1: a grid of seconds and consistency units, the time-control lines, one
// level line, the consistency curve and the labels of the three marks.
//
// Lines are given in graph coordinates, mapped by pixel x = x + 15, pixel y = H - (y + 12); text
// is placed in image pixels (its top-left corner). 4 pixels a second, 1 pixel a consistency unit.
// The canvas keeps pen, font, brush and pen position between the calls: the curve is drawn from
// wherever the pen stands, so every operation that is followed by more curve leaves the pen where
// the next segment must start.

#include <cstdint>

#include "form/form_state.h"
#include "raster/canvas.h"

namespace konsivo {

// Where the graph's origin lies in the image: 15 pixels from the left, 12 above the bottom.
constexpr int GraphOriginLeft = 15;
constexpr int GraphOriginBottom = 12;

// The mapped pixel of graph point (x, y); coordinates far outside the image are pulled in to a
// bound well outside it, so that no arithmetic overflows and no line gets absurdly long, while
// everything inside the image stays where the mapping puts it.
Point graphToPixel(const Canvas& image, std::int64_t x, std::int64_t y);

void GraphMoveTo(FormState& form, std::int32_t x, std::int32_t y);
// Draws with the current pen; the end pixel is left out, as with every canvas line.
void GraphLineTo(FormState& form, std::int32_t x, std::int32_t y);

// A run start: grid with minor ticks and a solid time axis, both time-control lines, the level
// line of the degree; the pen solid at the origin.
void RedrawGraphForRun(FormState& form, std::int32_t degree, std::int32_t time1, std::int32_t time2,
                       std::int32_t level);
// A track-bar move: the grid (all dotted, no minor ticks) and the moved bar's line alone; the pen
// solid at the origin. level is used for the level bars 1 to 5 only.
void RedrawGraphForSetting(FormState& form, std::int32_t bar, std::int32_t position,
                           std::int32_t level);

// "value/seconds" in colour, 5 pixels right of the mark's time and 18 above the value.
void DrawMarkLabel(FormState& form, Color colour, std::int32_t value, std::int32_t seconds);
// The green dotted line at the end time and its label; the pen back on (plotX, value), solid.
void DrawEndMark(FormState& form, std::int32_t value, std::int32_t seconds, std::int32_t plotX);
// The next piece of the curve, black, from where the pen stands.
void DrawCurveSegment(FormState& form, std::int32_t x, std::int32_t value);

}  // namespace konsivo
