// Run records: what a curve point costs the tick (one entry in memory), what closing a record
// costs the tick (the copies of the record and the graph handed to the writer thread), and what
// the writer thread then does for it (the graph as PNG, the CSV, both on disk, then pruning a
// folder that already holds the records to keep). The close runs in the tick of a run start or of
// the point that passes the right edge; tick_slow_disk.cpp measures the tick on a slow disk.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "display/graph.h"
#include "form/form_state.h"
#include "records/record_files.h"
#include "records/run_recorder.h"
#include "run/utc_time.h"

namespace {

using namespace konsivo;
using namespace std::chrono;

std::string freshDirectory(const char* what)
{
    static std::atomic<int> n{0};
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("konsivo-bench-" + std::string(what) + "-" +
                              std::to_string(getpid()) + "-" + std::to_string(n++)))
                                .string() +
        "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A run's graph: grid, time controls, level line and a curve to the right edge.
void drawRun(FormState& form)
{
    RedrawGraphForRun(form, 2, 30, 60, 80);
    for (int x = 1; x <= Image1Width + 1; ++x)
        DrawCurveSegment(form, x, 60 + (x / 7) % 40);
}

// A class-2 run as its start hands it over.
MeasurementRun startOf(std::int64_t startUtcMs)
{
    MeasurementRun run;
    run.startUtcMs = startUtcMs;
    run.degree = 2;
    return run;
}

void BM_RecordCurvePoint(benchmark::State& state)
{
    const std::string dir = freshDirectory("point");
    auto recorder = std::make_unique<RunRecorder>(dir, 1000);
    FormState form;
    form.CurrentDegree = 2;
    recorder->runStarted(form, startOf(0));
    int n = 0;
    for (auto _ : state) {
        recorder->curvePoint(form, {n / 5, n % 100});
        // A run holds at most the points up to the right edge; start a new one in memory only.
        if (++n == Image1Width + 1) {
            state.PauseTiming();
            recorder = std::make_unique<RunRecorder>(dir, 1000);
            recorder->runStarted(form, startOf(0));
            n = 0;
            state.ResumeTiming();
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RecordCurvePoint);

// Arg: records already in the folder, with Keep 1000. Arg 2: 0 times the tick's part of a close,
// 1 the close until the writer thread has the record on disk.
void BM_RecordClose(benchmark::State& state)
{
    const std::string dir = freshDirectory("close");
    const auto existing = static_cast<int>(state.range(0));
    const bool untilOnDisk = state.range(1) != 0;
    const sys_days day = year{2020} / 1 / 1;
    for (int i = 0; i < existing; ++i) {
        const std::string stem = recordBaseStem(utcMs(day + seconds{i}), 2);
        std::ofstream(dir + stem + ".csv") << "kind,seconds,value,text\n";
        std::ofstream(dir + stem + ".png") << "png";
    }
    std::int64_t clock = utcMs(day + hours{24});
    RunRecorder recorder(dir, 1000);
    FormState form;
    form.CurrentDegree = 2;
    drawRun(form);
    recorder.runStarted(form, startOf(clock += 100'000));
    for (int i = 0; i <= Image1Width; ++i)
        recorder.curvePoint(form, {i / 5, 60 + (i / 7) % 40});
    recorder.markTaken(form, RunMarkKind::T1, {true, 30, 62, "62°/30s"});
    recorder.markTaken(form, RunMarkKind::T2, {true, 45, 75, "75°/45s"});
    for (auto _ : state) {
        // The run start closes the open record and opens the next, which holds the same points.
        recorder.runStarted(form, startOf(clock += 100'000));
        if (untilOnDisk)
            recorder.waitIdle();
        state.PauseTiming();
        recorder.waitIdle();
        for (int i = 0; i <= Image1Width; ++i)
            recorder.curvePoint(form, {i / 5, 60 + (i / 7) % 40});
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
// The tick's part alone: every iteration also waits, untimed, for the files on disk (several ms
// each, hundreds of times the part timed), so a count sized by the timed part would take many
// minutes. A fixed count keeps it to seconds.
constexpr int TickPartIterations = 200;
BENCHMARK(BM_RecordClose)
    ->ArgNames({"existing", "on_disk"})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Iterations(TickPartIterations)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RecordClose)
    ->ArgNames({"existing", "on_disk"})
    ->Args({0, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
