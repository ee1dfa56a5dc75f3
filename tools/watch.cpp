// watch: follows a running plant and prints each change of any variable with its time, across
// restarts of the plant, until SIGINT or SIGTERM.

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tools/tool.h"
#include "tools/values.h"

namespace konsivo::plant {

namespace {

// Seconds between checks that the attached plant is still current, and between attempts to attach
// while there is none.
constexpr double CurrentCheckSeconds = 0.25;

// What was last reported for one variable; the entry for an id sits at index id - 1.
struct Seen {
    std::uint64_t changes = 0;
    std::uint8_t offline = 0;
};

// Prints every variable whose write count or offline mark moved since the last look (all of them
// the first time).
void show(LibshPlant* plant, std::vector<Seen>& seen, bool all, double t)
{
    seen.resize(std::size_t(LibshPlantCount(plant)));
    for (int32_t id = 1; id <= LibshPlantCount(plant); ++id) {
        Seen& s = seen[std::size_t(id - 1)];
        LibshVarInfo info{};
        if (LibshPlantVarInfo(plant, id, &info) != LIBSH_OK)
            continue;
        // Several writes between two looks give one line: a count going from 5 to 8 prints the
        // latest value once.
        if (all || info.changes != s.changes) {
            unsigned char value[LIBSH_MAX_VALUE] = {};
            std::uint64_t changes = 0;
            if (LibshPlantRead(plant, id, value, &changes) == LIBSH_OK) {
                std::string text = formatValue(info, value);
                std::printf("%.3f %s %s\n", t, info.name, text.empty() ? "\"\"" : text.c_str());
                // The count that came with the value, not info.changes: a write between the two
                // calls is already in the printed value and would otherwise be printed again.
                s.changes = changes;
            }
        }
        // The full pass mentions only offline variables; later passes report a move either way.
        if (all ? info.offline != 0 : info.offline != s.offline)
            std::printf("%.3f %s %s\n", t, info.name, info.offline ? "offline" : "online");
        s.offline = info.offline;
    }
    std::fflush(stdout);
}

}  // namespace

int commandWatch(int argc, char** argv)
{
    double intervalMs = 20;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // parseNumber stores into intervalMs before the range is checked; a value out of range
        // ends in the usage exit.
        if (a == "--interval" && i + 1 < argc && parseNumber(argv[i + 1], intervalMs) &&
            intervalMs >= 1 && intervalMs <= 10000) {
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: konsivo-plant watch [--interval MS]   (1..10000, default 20)\n");
            return ExitUsage;
        }
    }
    LibshPlant* plant = attachOrComplain();
    if (!plant)
        return ExitFailed;
    stopOnSignals();
    auto start = std::chrono::steady_clock::now();
    std::vector<Seen> seen;
    show(plant, seen, true, 0.0);
    double nextCheck = CurrentCheckSeconds;
    // Microseconds keep fractions of a millisecond: 2.5 becomes 2500.
    auto interval = std::chrono::microseconds(long(intervalMs * 1000));
    while (!stopRequested()) {
        std::this_thread::sleep_for(interval);
        double t = secondsSince(start);
        if (plant) {
            // Shown before the check, so that the last changes of a plant that has gone are
            // printed before it is let go.
            show(plant, seen, false, t);
            if (t >= nextCheck) {
                nextCheck = t + CurrentCheckSeconds;
                if (!LibshPlantIsCurrent(plant)) {
                    LibshPlantDestroy(plant);
                    plant = nullptr;
                    std::printf("%.3f plant gone\n", t);
                    std::fflush(stdout);
                }
            }
        } else if (t >= nextCheck) {
            nextCheck = t + CurrentCheckSeconds;
            if (LibshPlantAttach(nullptr, &plant) == LIBSH_OK) {
                std::printf("%.3f plant back\n", t);
                // Everything is printed again, since the counts in seen come from the plant
                // before.
                show(plant, seen, true, t);
            }
        }
    }
    LibshPlantDestroy(plant);
    return ExitOk;
}

}  // namespace konsivo::plant
