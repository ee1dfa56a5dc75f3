#pragma once
// A run's one JSON form (UTF-8, compact, keys in camelCase), the same in the broker's run message
// and in konsivo-runs' JSON output:
//
//   {"runId":"2026-12-22T14:00:00.000Z","historyId":42,
//    "start":"2026-12-22T14:00:00.000Z","end":"2026-12-22T14:00:32.125Z",
//    "class":2,"level":85,"timeControl1":10,"timeControl2":20,
//    "orderCode":"ORDER-1002","recipeCode":"C25/30 F2","batchState":"mixing","batchVolume":"2.5 m³",
//    "corrections":[{"name":"Sand","factor":"0.35"}, ... eight rows],
//    "marks":{"T1":{"text":"57°/10s","value":57,"seconds":10},"T2":{...},"T3":null},
//    "points":[[0,12],[0,13], ...],"record":"20261222-140000-000-class2"}
//
// runId is the run's start (its marks carry it while it is measured); historyId its row in the
// history; the batch fields are batchText's; points are [seconds, value] in the order plotted;
// record the stem of its files in data/runs/ ("" when none was written). A text that is no valid
// UTF-8 has each bad byte replaced by U+FFFD.

#include <string>
#include <string_view>

#include "run/run.h"

namespace konsivo {

struct RunJsonOptions {
    int schema = 0;  // when not 0, a first member "schema" with this number
    bool points = true;  // false leaves "points" out (a list of runs)
};

std::string runJson(const MeasurementRun& run, RunJsonOptions options = {});

// text as a JSON string, quotes included.
std::string jsonString(std::string_view text);

}  // namespace konsivo
