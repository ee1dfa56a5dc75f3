// A year of a busy mixer in the history database: 300,000 runs of up to 384 points (a run every
// 100 s around the clock), then the costs at that size of what the program and konsivo-runs do:
// a run's insert at its record's close, the hourly prune, the list of one day, a month's rows
// for the report. The database is made once per process in the temp folder
// (KONSIVO_HISTORY_BENCH_RUNS changes the count) and its size is reported as a counter.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "history/history_store.h"
#include "support/batch_blocks.h"

namespace konsivo {
namespace {

using konsivo::test::paddedBlock;

constexpr std::int64_t RunEveryMs = 100'000;
constexpr std::int64_t DayMs = 24 * 3600 * 1000LL;
constexpr std::int64_t YearStart = 1767225600000LL;  // 2026-01-01 00:00 UTC

MeasurementRun yearRun(std::int64_t i)
{
    MeasurementRun r;
    r.startUtcMs = YearStart + i * RunEveryMs;
    r.endUtcMs = r.startUtcMs + 96'000;
    r.degree = std::int32_t(1 + i % 4);
    const std::int32_t level = 80 + r.degree * 5;
    r.level = level;
    r.timeControl1 = 10;
    r.timeControl2 = 30;
    r.orderCode = paddedBlock("A-" + std::to_string(10000 + i / 20));
    r.recipeCode = paddedBlock(i % 3 == 0 ? "C25/30" : i % 3 == 1 ? "C30/37" : "C20/25");
    r.batchState = paddedBlock("3");
    r.batchVolume = paddedBlock("2.5");
    for (std::size_t k = 0; k < RunCorrectionRows; ++k)
        r.corrections[k] = {"Row" + std::to_string(k + 1), "1.0" + std::to_string(k)};
    const int points = 200 + int(i % 185);  // up to 384
    std::uint32_t noise = std::uint32_t(i) * 2654435761u;
    for (int p = 0; p < points; ++p) {
        noise = noise * 1103515245u + 12345u;
        r.points.push_back({p / 4, level * p / (p + 25) + int((noise >> 16) % 3) - 1});
    }
    r.marks[0] = {true, 10, level - 8, std::to_string(level - 8) + "\xC2\xB0/10s"};
    r.marks[1] = {true, 40, level + 1, std::to_string(level + 1) + "\xC2\xB0/40s"};
    r.marks[2] = {true, 30, level - 2, std::to_string(level - 2) + "\xC2\xB0/30s"};
    r.recordStem = "stem" + std::to_string(i);
    return r;
}

std::int64_t yearRuns()
{
    const char* n = std::getenv("KONSIVO_HISTORY_BENCH_RUNS");
    return n ? std::atoll(n) : 300'000;
}

const std::string& yearDatabase()
{
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "konsivo-history-bench.sqlite").string();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(p + suffix);
        HistoryStore store(p, HistoryStore::Mode::ReadWrite);
        std::vector<MeasurementRun> batch;
        for (std::int64_t i = 0; i < yearRuns(); ++i) {
            batch.push_back(yearRun(i));
            if (batch.size() == 2000) {
                store.insertRuns(batch);
                batch.clear();
            }
        }
        store.insertRuns(batch);
        return p;
    }();
    return path;
}

double fileSize()
{
    std::uintmax_t total = 0;
    for (const char* suffix : {"", "-wal"})
        if (std::filesystem::exists(yearDatabase() + suffix))
            total += std::filesystem::file_size(yearDatabase() + suffix);
    return double(total);
}

// The writer's work at a record's close: the insert (one transaction, flushed), and the prune of
// the hour's oldest runs that a year-old database makes once an hour.
void BM_HistoryCloseAtAYear(benchmark::State& state)
{
    HistoryStore store(yearDatabase(), HistoryStore::Mode::ReadWrite);
    std::int64_t i = yearRuns();
    std::int64_t cutoff = YearStart;
    const bool prune = state.range(0) != 0;
    for (auto _ : state) {
        store.insertRun(yearRun(i++));
        if (prune) {
            cutoff += 3600 * 1000LL;
            benchmark::DoNotOptimize(store.pruneBefore(cutoff));
        }
    }
    state.counters["file_MB"] = fileSize() / 1e6;
}
BENCHMARK(BM_HistoryCloseAtAYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HistoryRowsAtAYear(benchmark::State& state)
{
    HistoryStore store(yearDatabase(), HistoryStore::Mode::ReadOnly);
    const std::int64_t days = state.range(0);
    RunFilter f;
    f.fromUtcMs = YearStart + 180 * DayMs;
    f.toUtcMs = *f.fromUtcMs + days * DayMs;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = store.runs(f).size();
    state.counters["runs"] = double(rows);
    state.counters["file_MB"] = fileSize() / 1e6;
}
BENCHMARK(BM_HistoryRowsAtAYear)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace konsivo
