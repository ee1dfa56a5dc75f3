#pragma once
// What a run record holds: the run's start and class, one entry a curve point, the three marks;
// and its CSV text.
//
// The CSV file, lines ended by LF, UTF-8:
//   kind,seconds,value,text
//   point,0,12,              one line a curve point, in the order plotted: the ElapsedSeconds of
//   point,0,13,              the tick that plotted it and the DisplayValue it was plotted at
//   ...
//   T1,10,57,57°/10s         then always three mark lines, T1 (the first time mark), T2 (the end
//   T2,30,85,85°/30s         mark), T3 (the second time mark), named after the plant variable
//   T3,,,                    each is written to: the seconds and the value of the tick that took
//                            it and its text as the plant got it; empty fields when not taken

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/run_events.h"

namespace konsivo {

struct RunRecordPoint {
    std::int32_t seconds = 0;
    std::int32_t value = 0;
    friend bool operator==(const RunRecordPoint&, const RunRecordPoint&) = default;
};

struct RunRecordMark {
    bool taken = false;
    std::int32_t seconds = 0;
    std::int32_t value = 0;
    std::string text;  // Windows-1252, as written to the plant
};

struct RunRecord {
    std::chrono::system_clock::time_point start;
    std::int32_t degree = 0;
    std::vector<RunRecordPoint> points;
    std::array<RunRecordMark, RunMarkCount> marks;
};

std::string RunRecordCsv(const RunRecord& record);

}  // namespace konsivo
