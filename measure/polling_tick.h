#pragma once
// The 50 ms tick of Timer1: it follows the plant's state, moves the needle, shows or hides the
// window with the mixer and hands the tick to the measurement run twice.

#include "form/form_state.h"

namespace konsivo {

constexpr int Timer1IntervalMs = 50;

// Always all eight steps, always in this order: elapsed seconds, degree read, HandleDegree,
// mixer read and window, consistency read, DisplayValue step, ShowConsistency, AdvancePlot.
void Timer1Timer(FormState& form);

}  // namespace konsivo
