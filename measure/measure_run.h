#pragma once
// The measurement run: the plant starts it with a consistency class (1 to 4) in
// W_Consistency_Degree and ends it with 128; 0 in between releases the latch for the next run.
// During the run a curve point is plotted every fifth tick, and up to three marks are taken:
// two at the seconds set on TrackBar6 and TrackBar7, one at the end. Each mark is labelled on the
// graph, written to the plant and shown in the caption.

#include <cstdint>

#include "form/form_state.h"

namespace konsivo {

constexpr std::uint8_t DegreeNone = 0;
constexpr std::uint8_t DegreeClassFirst = 1;
constexpr std::uint8_t DegreeClassLast = 4;
constexpr std::uint8_t DegreeEnd = 128;
constexpr std::uint8_t DegreeReadFailed = 255;

// Ticks from one curve point to the next: 250 ms at the nominal interval, so the curve, like the
// grid, the time-control lines and the mark labels, stands at 4 pixels a second, reaches the right
// edge at 96 s and passes every second a time control can be set to (0 to 90).
constexpr std::int32_t PlotTicksPerPoint = 5;

// The run's beep.
constexpr int RunStartBeepFrequency = 10;
constexpr int RunStartBeepMs = 15;

// Right after the degree was read: end mark, latch release or run start, by CurrentDegree.
void HandleDegree(FormState& form);

// Last step of the tick: the cadence, a curve point and the two time marks.
void AdvancePlot(FormState& form);

}  // namespace konsivo
