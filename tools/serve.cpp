// serve: the plant itself. Creates the segment with the ten variables, plays a scenario when given
// one, prints every text the program writes to the three mark variables, and removes the segment
// when stopped. A segment cut short under it (another process truncated it) has lost every value
// and cannot be trusted again: serve says so and stops with ExitFailed, so that a service manager
// or the operator starts a fresh plant, which the readers then attach to.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "link/plant_variables.h"
#include "tools/player.h"
#include "tools/tool.h"
#include "tools/values.h"

namespace konsivo::plant {

namespace {

using namespace std::chrono_literals;

constexpr auto StepInterval = 2ms;       // how often the scenario and the mark texts are looked at
constexpr double HeartbeatSeconds = 0.1;
constexpr const char* MarkVars[] = {varName(Var::W_Consistency_T1), varName(Var::W_Consistency_T2),
                                    varName(Var::W_Consistency_T3)};

struct Options {
    const char* scenario = nullptr;
    bool exitAtEnd = false;
    bool verbose = false;
    double speed = 1.0;
};

bool parseOptions(int argc, char** argv, Options& o)
{
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scenario" && i + 1 < argc) {
            o.scenario = argv[++i];
        } else if (a == "--exit-at-end") {
            o.exitAtEnd = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--speed" && i + 1 < argc) {
            if (!parseNumber(argv[++i], o.speed) || o.speed <= 0 || o.speed > 1000) {
                std::fprintf(stderr, "konsivo-plant: --speed takes a factor above 0 and up to 1000\n");
                return false;
            }
        } else {
            std::fprintf(stderr, "usage: konsivo-plant serve [--scenario FILE] [--exit-at-end] [--speed F] [--verbose]\n");
            return false;
        }
    }
    if (o.exitAtEnd && !o.scenario) {
        std::fprintf(stderr, "konsivo-plant: --exit-at-end needs --scenario\n");
        return false;
    }
    return true;
}

// Follows the three mark variables and prints each write the program makes to them.
class MarkPrinter {
public:
    explicit MarkPrinter(LibshPlant* plant) : plant_(plant)
    {
        for (int i = 0; i < 3; ++i) {
            ids_[i] = LibshPlantIdent(plant, MarkVars[i]);
            LibshVarInfo info{};
            LibshPlantVarInfo(plant, ids_[i], &info);
            seen_[i] = info.changes;
        }
    }
    void poll(double t)
    {
        for (int i = 0; i < 3; ++i) {
            LibshVarInfo info{};
            if (LibshPlantVarInfo(plant_, ids_[i], &info) != LIBSH_OK || info.changes == seen_[i])
                continue;
            unsigned char value[LIBSH_MAX_VALUE] = {};
            std::uint64_t changes = 0;
            if (LibshPlantRead(plant_, ids_[i], value, &changes) != LIBSH_OK)
                continue;
            seen_[i] = changes;
            std::string text = formatValue(info, value);
            std::printf("%.3f %s %s\n", t, MarkVars[i], text.empty() ? "\"\"" : text.c_str());
            std::fflush(stdout);
        }
    }

private:
    LibshPlant* plant_;
    int32_t ids_[3] = {};
    std::uint64_t seen_[3] = {};
};

}  // namespace

int commandServe(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return ExitUsage;
    Scenario scenario;
    if (options.scenario && !loadScenario(options.scenario, scenario))
        return ExitUsage;

    stopOnSignals();
    LibshPlant* plant = nullptr;
    if (int rc = LibshPlantCreate(nullptr, PlantSpecs.data(), VarCount, &plant); rc != LIBSH_OK) {
        std::fprintf(stderr, "konsivo-plant: cannot serve %s: %s\n", LibshSegmentName(), codeText(rc).c_str());
        return ExitFailed;
    }
    std::fprintf(stderr, "konsivo-plant: serving %s (%d variables)%s%s\n", LibshSegmentName(), VarCount,
                 options.scenario ? ", playing " : "", options.scenario ? options.scenario : "");

    auto report = [&](double t, const std::string& what) {
        if (options.verbose)
            std::fprintf(stderr, "%.3f scenario: %s\n", t, what.c_str());
    };
    std::optional<Player> player;
    if (options.scenario)
        player.emplace(scenario, plant, report);

    MarkPrinter marks(plant);
    auto start = std::chrono::steady_clock::now();
    double nextBeat = 0;
    bool playing = player.has_value();
    while (!stopRequested()) {
        double t = secondsSince(start) * options.speed;
        if (playing && !player->advance(t)) {
            playing = false;
            if (options.verbose)
                std::fprintf(stderr, "%.3f scenario over\n", t);
            if (options.exitAtEnd) {
                marks.poll(t);
                break;
            }
        }
        if (t >= nextBeat) {
            if (LibshPlantHeartbeat(plant) == LIBSH_E_SHRUNK) {
                std::fprintf(stderr,
                             "konsivo-plant: the segment %s was cut short under the plant (truncated by another "
                             "process); its values are lost, stopping\n",
                             LibshSegmentName());
                LibshPlantDestroy(plant);
                return ExitFailed;
            }
            nextBeat = t + HeartbeatSeconds * options.speed;
        }
        marks.poll(t);
        std::this_thread::sleep_for(StepInterval);
    }
    LibshPlantDestroy(plant);
    return ExitOk;
}

}  // namespace konsivo::plant
