#pragma once
// A scenario for konsivo-plant serve: what the plant does when, read from a small text file.
// tools/SCENARIOS.md describes the format; in short, one step a line:
//
//   at TIME ACTION ARGUMENTS        TIME in seconds from the start, or +SECONDS after the line before
//
//   mixer on|off                    GI_Mixer1_on 1 or 0
//   degree N                        W_Consistency_Degree, 0..255 (0 idle, 1..4 a class, 128 end)
//   consistency V                   G_Mixer1_Consistency_Display
//   ramp A B SECONDS                the consistency from A to B in a straight line
//   set NAME VALUE                  any variable of the table; texts in UTF-8, quotes optional
//   offline NAME | online NAME      reads of NAME fail (or work again)
//   repeat FROM [COUNT]             go back to time FROM (COUNT more times; without, for ever)
//   end                             the scenario is over
//
// Blank lines and lines starting with # are ignored, as is " # ..." after the arguments.

#include <string>
#include <string_view>
#include <vector>

namespace konsivo::plant {

enum class Action { Mixer, Degree, Consistency, Ramp, Set, Offline, Online, Repeat, End };

struct Step {
    int line = 0;
    double time = 0;
    Action action = Action::End;
    std::string name;  // the variable of set, offline, online
    std::vector<unsigned char> value;  // the raw bytes mixer, degree, consistency and set write
    double from = 0, to = 0, seconds = 0;  // ramp; repeat uses from (the time to go back to)
    int count = -1;  // repeat: how many more times; -1 for ever
};

struct Scenario {
    std::vector<Step> steps;
};

// Parses a scenario; on failure returns false and error reads "line N: what is wrong".
bool parseScenario(std::string_view text, Scenario& out, std::string& error);

}  // namespace konsivo::plant
