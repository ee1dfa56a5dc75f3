#pragma once
// The displayed consistency follows the plant's value one unit a tick.

#include <cstdint>

namespace konsivo {

// The nearest integer, halves to the even neighbour (12.5 gives 12, 13.5 gives 14), for a finite
// value; a finite value beyond the signed 32-bit range gives the nearest end of that range.
std::int32_t roundHalfEvenSaturated(double value);

// The integer the displayed value heads for. The plant may send anything an IEEE double holds:
// NaN and the infinities are no measurement and give the displayed value itself, so the dial
// stays where it is; a huge finite value saturates at the end of the 32-bit range, which the
// displayed value then approaches one unit a tick like any other target.
std::int32_t displayTarget(double plantValue, std::int32_t displayValue);

// One unit toward the target, or none when it is reached.
std::int32_t stepToward(std::int32_t displayValue, std::int32_t target);

}  // namespace konsivo
