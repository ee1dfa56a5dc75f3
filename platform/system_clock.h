#pragma once
// The system's own clocks under the seams of clock.h: system_clock.cpp on Linux,
// system_clock_win32.cpp on Windows.

#include <cstdint>

#include "platform/clock.h"

namespace konsivo {

// The millisecond tick count, modulo 2^32: CLOCK_MONOTONIC on Linux, GetTickCount on Windows.
std::uint32_t systemTickCount();
// The local time of day.
TimeOfDay systemTimeOfDay();

}  // namespace konsivo
