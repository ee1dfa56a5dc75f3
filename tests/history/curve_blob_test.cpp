// The curve's encoding, whole: every step from -300 to 300 on both axes, from every first value
// in that range and from the edges of the varints' byte counts and of 32 bits, comes back point
// for point; so a fault at one step size or one first value cannot hide behind a sample.

#include "history/curve_blob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace konsivo {
namespace {

constexpr std::int64_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Max32 = std::numeric_limits<std::int32_t>::max();

std::vector<std::int64_t> firstValues()
{
    std::vector<std::int64_t> firsts;
    for (std::int64_t v = -300; v <= 300; ++v)
        firsts.push_back(v);
    // Where a zigzag-folded varint takes one byte more: 2^6, 2^13, 2^20, 2^27 either side.
    for (std::int64_t edge :
         {std::int64_t{64}, std::int64_t{8192}, std::int64_t{1} << 20, std::int64_t{1} << 27})
        for (std::int64_t v : {edge - 1, edge, -edge, -edge - 1})
            firsts.push_back(v);
    firsts.insert(firsts.end(), {Min32, Min32 + 1, Max32 - 1, Max32});
    return firsts;
}

TEST(CurveBlob, EveryStepFromEveryFirstValueComesBack)
{
    int failures = 0;
    std::size_t curves = 0;
    for (const std::int64_t first : firstValues()) {
        for (std::int64_t step = -300; step <= 300; ++step) {
            // Three points: the first value, then the step twice, rising on one axis as it falls
            // on the other; a step that would leave 32 bits is left out.
            std::vector<RunPoint> points;
            for (std::int64_t k = 0; k < 3; ++k) {
                const std::int64_t s = first + k * step;
                const std::int64_t v = first - k * step;
                if (s < Min32 || s > Max32 || v < Min32 || v > Max32)
                    break;
                points.push_back({static_cast<std::int32_t>(s), static_cast<std::int32_t>(v)});
            }
            ++curves;
            const auto back = decodeCurve(encodeCurve(points));
            if (back != points && ++failures <= 10)
                ADD_FAILURE() << "first value " << first << ", step " << step << ": "
                              << (back ? std::to_string(back->size()) + " points back"
                                       : std::string("not decoded"));
        }
    }
    EXPECT_EQ(failures, 0) << "of " << curves << " curves";
}

// The whole width of 32 bits between two points, both ways.
TEST(CurveBlob, TheWidestStepsComeBack)
{
    const std::vector<RunPoint> points = {
        {0, static_cast<std::int32_t>(Min32)},
        {0, static_cast<std::int32_t>(Max32)},
        {static_cast<std::int32_t>(Max32), static_cast<std::int32_t>(Min32)},
        {static_cast<std::int32_t>(Min32), 0}};
    EXPECT_EQ(decodeCurve(encodeCurve(points)), points);
}

}  // namespace
}  // namespace konsivo
