// The dial's two costs: a polling tick moves the needle (ShowConsistency), a view change redraws
// the whole face (DrawDial). The tick runs every 50 ms, so the update must stay far cheaper than
// a redraw; the last benchmark reports how many times cheaper it is (aim: at least 20).

#include <chrono>

#include <benchmark/benchmark.h>

#include "display/dial.h"
#include "form/form_state.h"

namespace {

using konsivo::DrawDial;
using konsivo::FormState;
using konsivo::ShowConsistency;

constexpr int FullScale = 100;

// The value walks the whole range one unit a tick, as DisplayValue does towards its target.
double nextValue(double v) { return v >= 110 ? -10 : v + 1; }

void BM_ShowConsistency(benchmark::State& state)
{
    FormState form;
    DrawDial(form, FullScale);
    double v = 0;
    for (auto _ : state) {
        ShowConsistency(form, v);
        v = nextValue(v);
        benchmark::DoNotOptimize(form.Image2.pixels().data());
    }
}
BENCHMARK(BM_ShowConsistency);

void BM_DrawDial(benchmark::State& state)
{
    FormState form;
    for (auto _ : state) {
        DrawDial(form, FullScale);
        benchmark::DoNotOptimize(form.Image2.pixels().data());
    }
}
BENCHMARK(BM_DrawDial);

void BM_NeedleUpdateTimesCheaperThanRedraw(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Rounds = 200;
    FormState form;
    DrawDial(form, FullScale);
    double v = 0;
    Clock::duration redraw{};
    Clock::duration update{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < Rounds; ++i)
            DrawDial(form, FullScale);
        const auto t1 = Clock::now();
        for (int i = 0; i < Rounds; ++i) {
            ShowConsistency(form, v);
            v = nextValue(v);
        }
        const auto t2 = Clock::now();
        redraw += t1 - t0;
        update += t2 - t1;
        benchmark::DoNotOptimize(form.Image2.pixels().data());
    }
    state.counters["times_cheaper"] =
        double(redraw.count()) / double(update.count() > 0 ? update.count() : 1);
}
BENCHMARK(BM_NeedleUpdateTimesCheaperThanRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
