#include "measure/display_value.h"

#include <cmath>
#include <limits>

namespace konsivo {

std::int32_t roundHalfEvenSaturated(double value)
{
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    // Written out rather than left to the floating-point environment's rounding mode.
    const double below = std::floor(value);
    const double fraction = value - below;  // exact for every double
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    if (rounded <= Lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= Highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t displayTarget(double plantValue, std::int32_t displayValue)
{
    if (!std::isfinite(plantValue))
        return displayValue;
    return roundHalfEvenSaturated(plantValue);
}

std::int32_t stepToward(std::int32_t displayValue, std::int32_t target)
{
    if (target > displayValue)
        ++displayValue;
    if (target < displayValue)
        --displayValue;
    return displayValue;
}

}  // namespace konsivo
