#pragma once
// A run's curve as the database keeps it: each point's seconds and value as the difference to
// the point before (the first to 0), zigzag-folded and in LEB128 varints. A curve rises and falls
// slowly and its seconds step by 0 or 1, so a point mostly takes two bytes: a full run of 385
// points about 800 bytes instead of the 3 kB of the raw numbers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

namespace konsivo {

std::string encodeCurve(const std::vector<RunPoint>& points);
// Nothing for bytes that are no encoded curve (cut short, or a number beyond 32 bits).
std::optional<std::vector<RunPoint>> decodeCurve(std::string_view bytes);

}  // namespace konsivo
