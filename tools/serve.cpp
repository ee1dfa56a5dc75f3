// serve: the plant itself. Creates the segment with the ten variables, plays a scenario when given
// one, prints every text the program writes to the three mark variables, and removes the segment
// when stopped. A segment cut short under it (another process truncated it) has lost every value
// and cannot be trusted again: serve says so and stops with ExitFailed, so that a service manager
// or the operator starts a fresh plant, which the readers then attach to.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "link/plant_variables.h"
#include "tools/player.h"
#include "tools/tool.h"
#include "tools/values.h"

namespace konsivo::plant {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The plant wakes only when something is due, on one grid of real time so that the periodic
// work of one wake-up is done together: integrators leave it running for days on the PC that
// also runs the display, and each wake-up costs tens of microseconds there. A ramp's value goes
// out at the program's own polling pace (the shown value steps one unit a tick towards it,
// whenever it changed); the mark texts the program writes are printed within MarkPollInterval.
constexpr Clock::duration RampStep = 50ms;
constexpr Clock::duration MarkPollInterval = 100ms;
constexpr Clock::duration HeartbeatInterval = 100ms;
static_assert(MarkPollInterval % RampStep == Clock::duration::zero() &&
              HeartbeatInterval % MarkPollInterval == Clock::duration::zero());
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
                std::fprintf(stderr,
                             "konsivo-plant: --speed takes a factor above 0 and up to 1000\n");
                return false;
            }
        } else {
            std::fprintf(stderr,
                         "usage: konsivo-plant serve [--scenario FILE] [--exit-at-end] [--speed F] "
                         "[--verbose]\n");
            return false;
        }
    }
    if (o.exitAtEnd && !o.scenario) {
        std::fprintf(stderr, "konsivo-plant: --exit-at-end needs --scenario\n");
        return false;
    }
    return true;
}

// Follows the three mark variables and prints each write the program makes to them. A look is
// one seqlocked read a variable (its change count comes with the value); the names and types,
// which never change while the segment lives, are taken once.
class MarkPrinter {
public:
    explicit MarkPrinter(LibshPlant* plant)
        : plant_(plant)
    {
        for (int i = 0; i < 3; ++i) {
            ids_[i] = LibshPlantIdent(plant, MarkVars[i]);
            LibshPlantVarInfo(plant, ids_[i], &info_[i]);
            seen_[i] = info_[i].changes;
        }
    }
    void poll(double t)
    {
        for (int i = 0; i < 3; ++i) {
            unsigned char value[LIBSH_MAX_VALUE] = {};
            std::uint64_t changes = 0;
            if (LibshPlantRead(plant_, ids_[i], value, &changes) != LIBSH_OK || changes == seen_[i])
                continue;
            seen_[i] = changes;
            std::string text = formatValue(info_[i], value);
            std::printf("%.3f %s %s\n", t, MarkVars[i], text.empty() ? "\"\"" : text.c_str());
            std::fflush(stdout);
        }
    }

private:
    LibshPlant* plant_;
    int32_t ids_[3] = {};
    LibshVarInfo info_[3] = {};
    std::uint64_t seen_[3] = {};
};

// The first point of the grid start + k * step after now.
Clock::time_point nextOnGrid(Clock::time_point start, Clock::time_point now, Clock::duration step)
{
    return start + (now - start) / step * step + step;
}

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
        std::fprintf(stderr, "konsivo-plant: cannot serve %s: %s\n", LibshSegmentName(),
                     codeText(rc).c_str());
        return ExitFailed;
    }
    std::fprintf(stderr, "konsivo-plant: serving %s (%d variables)%s%s\n", LibshSegmentName(),
                 VarCount, options.scenario ? ", playing " : "",
                 options.scenario ? options.scenario : "");

    auto report = [&](double t, const std::string& what) {
        if (options.verbose)
            std::fprintf(stderr, "%.3f scenario: %s\n", t, what.c_str());
    };
    std::optional<Player> player;
    if (options.scenario)
        player.emplace(scenario, plant, report);

    MarkPrinter marks(plant);
    const Clock::time_point start = Clock::now();
    const double speed = options.speed;
    auto scenarioTime = [&](Clock::time_point at) {
        return std::chrono::duration<double>(at - start).count() * speed;
    };
    // A time on the scenario's clock as a wake-up, where it comes before `wake` (a step far off, or
    // none at all, is left to a later wake-up).
    auto earlier = [&](Clock::time_point wake, double scenarioSeconds) {
        const double real = scenarioSeconds / speed;
        if (!(real < std::chrono::duration<double>(wake - start).count()))
            return wake;
        return start + std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(real));
    };
    Clock::time_point nextBeat = start;
    bool playing = player.has_value();
    while (!stopRequested()) {
        const Clock::time_point now = Clock::now();
        const double t = scenarioTime(now);
        if (playing && !player->advance(t)) {
            playing = false;
            if (options.verbose)
                std::fprintf(stderr, "%.3f scenario over\n", t);
            if (options.exitAtEnd) {
                marks.poll(t);
                break;
            }
        }
        if (now >= nextBeat) {
            if (LibshPlantHeartbeat(plant) == LIBSH_E_SHRUNK) {
                std::fprintf(stderr,
                             "konsivo-plant: the segment %s was cut short under the plant "
                             "(truncated by another process); its values are lost, stopping\n",
                             LibshSegmentName());
                LibshPlantDestroy(plant);
                return ExitFailed;
            }
            nextBeat = nextOnGrid(start, now, HeartbeatInterval);
        }
        marks.poll(t);

        // Asleep until something is due: the heartbeat, a look at the mark texts, the scenario's
        // next step, and while a ramp moves its next value and its end.
        Clock::time_point wake = std::min(nextBeat, nextOnGrid(start, now, MarkPollInterval));
        if (playing) {
            wake = earlier(wake, player->nextStepAt());
            if (player->ramping())
                wake =
                    earlier(std::min(wake, nextOnGrid(start, now, RampStep)), player->rampEndsAt());
        }
        sleepUntil(wake);
    }
    LibshPlantDestroy(plant);
    return ExitOk;
}

}  // namespace konsivo::plant
