// One whole polling tick as the program runs it every 50 ms: the three plant reads through the
// real library against a real segment, the degree and window steps, the needle moved one unit and
// the curve's cadence with a point every fifth tick. The median is also reported as a share of
// the 50 ms period (percent_of_period); the aim is 10 µs a tick or less.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "display/dial.h"
#include "form/form_state.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"
#include "link/plant_variables.h"
#include "measure/polling_tick.h"

namespace {

using namespace konsivo;

constexpr double PeriodSeconds = Timer1IntervalMs / 1000.0;
constexpr double TopValue = 100.0;

void writeDouble(LibshPlant* plant, const char* name, double v)
{
    LibshPlantWriteByName(plant, name, &v, sizeof v);
}

void BM_Timer1Timer(benchmark::State& state)
{
    const std::string segment = "/konsivo-bench-" + std::to_string(getpid());
    setenv("LIBSH_SEGMENT", segment.c_str(), 1);
    LibshPlant* plant = nullptr;
    if (LibshPlantCreate(segment.c_str(), PlantSpecs.data(), VarCount, &plant) != LIBSH_OK) {
        state.SkipWithError("cannot create the plant segment");
        return;
    }
    linkResetForTesting();
    if (linkOpen("/proc/self/exe") != 1) {
        LibshPlantDestroy(plant);
        state.SkipWithError("cannot attach to the plant segment");
        return;
    }
    for (const PlantVariable& p : PlantVariables)
        linkIdentify(p.var);

    const std::uint8_t on = 1;
    LibshPlantWriteByName(plant, varName(Var::GI_Mixer1_on), &on, 1);
    double target = TopValue;
    writeDouble(plant, varName(Var::G_Mixer1_Consistency_Display), target);

    FormState form;
    DrawDial(form, static_cast<int>(TopValue));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Timer1Timer(form);
        // Keep the needle moving and the curve inside the image, as during a run.
        if (form.DisplayValue == static_cast<std::int32_t>(target)) {
            target = TopValue - target;
            writeDouble(plant, varName(Var::G_Mixer1_Consistency_Display), target);
        }
        if (form.PlotX() > Image1Width - 4)
            form.PlotX() = 0;
        benchmark::DoNotOptimize(form.Image1.pixels().data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // One tick's share of the timer's period, in percent.
    state.counters["percent_of_period"] =
        100.0 * elapsed.count() / static_cast<double>(state.iterations()) / PeriodSeconds;

    linkClose();
    linkResetForTesting();
    LibshPlantDestroy(plant);
}
BENCHMARK(BM_Timer1Timer)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
