// How the plant's double becomes the integer the dial heads for, and how the shown value follows.

#include "measure/display_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace konsivo {
namespace {

// Checks the dial's arithmetic in three stages: a double is rounded to a 32-bit integer, a target
// is chosen from it and the value now shown, and the shown value moves toward that target by one
// unit per call. The tables concentrate on ties, on the ends of the integer range and on values
// that are not finite.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

TEST(DisplayValue, RoundsHalvesToEven)
{
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {12.5, 12},
        {13.5, 14},
        {57.5, 58},
        {-1.5, -2},
        {-2.5, -2},
        {-0.5, 0},
        {0.5, 0},
        {1.5, 2},
        {0.49999999999999994, 0},  // the largest double below one half: a naive +0.5 gives 1
        {2.5000000000000004, 3},  // just above a tie
        {41.7, 42},
        {-41.7, -42},
        {2147483646.5, 2147483646},
        {-2147483648.4, Min32},
        {2147483647.0, Max32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfEvenSaturated(c.value), c.expected) << c.value;
}

// Garbage from the plant must neither convert undefinedly nor make the dial jump.
TEST(DisplayValue, TargetOfValuesOutsideTheIntegerRange)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::int32_t shown;
        std::int32_t expected;
        const char* why;
    };
    const Case cases[] = {
        {std::nan(""), 37, 37, "NaN holds the dial"},
        {-std::nan(""), -5, -5, "so does a negative NaN"},
        {Inf, 37, 37, "infinity holds it"},
        {-Inf, 37, 37, "minus infinity holds it"},
        {2147483647.5, 0, Max32, "just past the top saturates"},
        {1e300, 0, Max32, "huge saturates"},
        {-2147483649.0, 0, Min32, "just past the bottom saturates"},
        {-1e300, 0, Min32, "huge negative saturates"},
        {57.5, 37, 58, "an ordinary value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayTarget(c.value, c.shown), c.expected) << c.why;
}

TEST(DisplayValue, StepsOneUnitAndStops)
{
    struct Case {
        std::int32_t shown;
        std::int32_t target;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, 58, 1},
        {42, 40, 41},
        {41, 40, 40},
        {40, 40, 40},
        {0, -2, -1},
        {Max32 - 1, Max32, Max32},
        {Max32, Max32, Max32},
        {Min32 + 1, Min32, Min32},
        {Min32, Min32, Min32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepToward(c.shown, c.target), c.expected) << c.shown << " -> " << c.target;
}

}  // namespace
}  // namespace konsivo
