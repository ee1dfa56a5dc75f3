#include "platform/local_time.h"

#include <algorithm>

namespace konsivo {

namespace {

// Far enough either side that no offset in use (−12:00 … +14:00) reaches past it, close enough
// that no zone changes its offset twice in between.
constexpr std::int64_t Day = 86'400'000;

}  // namespace

std::vector<std::int64_t> instantsOfLocalTime(std::int64_t localMs, UtcOffsetAt offsetAt)
{
    // Each offset the zone has around the reading gives one candidate; it counts where the zone
    // really has that offset at the candidate's instant.
    std::vector<std::int64_t> instants;
    for (const std::int64_t probe : {localMs - Day, localMs, localMs + Day}) {
        const std::int64_t t = localMs - std::int64_t{offsetAt(probe)} * 1000;
        if (std::int64_t{offsetAt(t)} * 1000 == localMs - t &&
            std::find(instants.begin(), instants.end(), t) == instants.end())
            instants.push_back(t);
    }
    std::sort(instants.begin(), instants.end());
    return instants;
}

std::int64_t firstInstantFrom(std::int64_t localMs, UtcOffsetAt offsetAt)
{
    const std::vector<std::int64_t> instants = instantsOfLocalTime(localMs, offsetAt);
    if (!instants.empty())
        return instants.front();
    // In a jump forward: the clock read less than localMs before the jump and more after it. The
    // jump lies between the instants the readings before and after it would give.
    auto reading = [&](std::int64_t t) { return t + std::int64_t{offsetAt(t)} * 1000; };
    std::int64_t before = localMs - std::int64_t{offsetAt(localMs + Day)} * 1000;
    std::int64_t after = localMs - std::int64_t{offsetAt(localMs - Day)} * 1000;
    if (before > after)
        std::swap(before, after);
    if (reading(before) >= localMs)
        return before;
    // reading(before) < localMs <= reading(after): the first instant that reads localMs or later.
    while (after - before > 1) {
        const std::int64_t middle = before + (after - before) / 2;
        (reading(middle) < localMs ? before : after) = middle;
    }
    return after;
}

}  // namespace konsivo
