#pragma once
// A run's one JSON form (UTF-8, compact, keys in camelCase), the same in the broker's run message
// and in konsivo-runs' JSON output:
//
//   {"runId":"2026-12-22T14:00:00.000Z","historyId":42,
//    "start":"2026-12-22T14:00:00.000Z","end":"2026-12-22T14:00:32.125Z",
//    "class":2,"level":85,"joined":false,"timeControl1":10,"timeControl2":20,
//    "orderCode":"ORDER-1002","recipeCode":"C25/30 F2","batchState":"mixing","batchVolume":"2.5 m³",
//    "corrections":[{"name":"Sand","factor":"0.35"}, ... eight rows],
//    "marks":{"timeMark1":{"text":"57°/10s","value":57,"seconds":10,"afterEnd":false},
//             "timeMark2":null,"endMark":{"text":"85°/30s","value":85,"seconds":30}},
//    "points":[[0,12],[0,13], ...],"record":"20261222-140000-000-class2"}
//
// runId is the run's start (its marks carry it while it is measured); historyId its row in the
// history; joined is true for a run the program joined under way (it started during the run and
// took its marks only once the shown value had caught up); the batch fields are batchText's; the marks in the order a run takes them (time mark 1,
// time mark 2, the end mark; the plant variables T1, T3, T2), each null when not taken, a time
// mark with afterEnd (markAfterEnd); points are [seconds, value] in the order plotted; record the
// stem of its files in data/runs/ ("" when none was written). A text that is no valid UTF-8 has
// each bad byte replaced by U+FFFD.

#include <cstdint>
#include <optional>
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

// The members of a JSON object appended to out one by one, with the commas between them; the
// braces are the caller's.
class JsonMembers {
public:
    explicit JsonMembers(std::string& out)
        : out_(out)
    {}
    // The key and its colon; the value is the caller's to append.
    void key(const char* name);
    void text(const char* name, std::string_view value);
    void number(const char* name, std::int64_t value);
    void number(const char* name, std::optional<std::int32_t> value);  // null when none
    void boolean(const char* name, bool value);

private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace konsivo
