// An accelerated soak without a screen: hours of plant time tick by tick (the clock 50 ms further
// each tick), with runs of every class, failed reads, a plant value that swings and turns into NaN
// now and then, the mixer going off and on, and track-bar moves between ticks. The program must
// take every run's marks, log every failed read, and its resident memory must stay flat after the
// warm-up.
//
// KONSIVO_SOAK_TICKS sets the number of ticks (default 200000, about 2 h 47 min of plant time);
// the long run is KONSIVO_SOAK_TICKS=1000000 (about 14 h). Linux's alone: the memory is read from
// /proc and from the C library's heap.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "display/graph.h"
#include "files/log.h"
#include "measure/measure_run.h"
#include "reliability_plant.h"
#include "settings/levels.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's allocator interface (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// Freed memory waits in the sanitizer's quarantine before it is reused; a small quarantine keeps
// the resident size a measure of what the program holds rather than of the quarantine's fill.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1"; }
#endif

namespace konsivo::reliability {
namespace {

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes of heap the program holds now.
long heapInUseKiB()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return static_cast<long>(mallinfo2().uordblks / 1024);
#endif
}

long soakTicks()
{
    const char* text = std::getenv("KONSIVO_SOAK_TICKS");
    const long ticks = text ? std::atol(text) : 200'000;
    return ticks > 0 ? ticks : 200'000;
}

// One cycle of the plant's scenario, 1000 ticks (50 s): idle, a run, its end, idle again.
constexpr long CycleTicks = 1000;
constexpr long RunStartsAt = 40;  // degree = class
constexpr long RunEndsAt = 840;  // degree = 128 after 40 s
constexpr long IdleAgainAt = 900;  // degree = 0
// Every seventh cycle one polled variable stops answering for a while, in turn.
constexpr long OfflineEvery = 7;
constexpr long OfflineFrom = 300;
constexpr long OfflineTicks = 60;
// Two track-bar moves a cycle, between ticks, late in the run.
constexpr long BarMoveAt = 750;
constexpr long BarMoveGap = 20;

constexpr Var Polled[] = {Var::W_Consistency_Degree, Var::GI_Mixer1_on,
                          Var::G_Mixer1_Consistency_Display};

TEST(Soak, TicksForHoursWithRunsFailedReadsAndSettings)
{
    const long ticks = soakTicks();
    ReliabilityPlant p;
    // The 32-bit tick count wraps around early in the soak.
    p.now = 0xFFFFFFFFu - 120'000u;
    p.setByte(Var::GI_Mixer1_on, 1);
    p.form.trackBar(6).position = 10;
    p.form.trackBar(7).position = 20;

    // The font keeps a bounded cache of laid-out texts, and the graph's labels change with the
    // values: fill it past its bound first (it is dropped and filled again), so that what follows
    // measures the program rather than the cache's first fill.
    for (std::int32_t v = 0; v < 2000; ++v)
        DrawMarkLabel(p.form, clRed, v, v % 91);
    const long warmUp = std::min(ticks / 5, 20'000L);
    long baselineKiB = 0, peakKiB = 0, heapBaselineKiB = 0, heapPeakKiB = 0;
    long runsMarked = 0, expectedFailedReads[3] = {};
    int barMoves = 0;

    for (long i = 0; i < ticks; ++i) {
        const long cycle = i / CycleTicks, at = i % CycleTicks;
        const std::uint8_t runClass = static_cast<std::uint8_t>(1 + cycle % 4);

        if (at == RunStartsAt)
            p.setByte(Var::W_Consistency_Degree, runClass);
        if (at == RunEndsAt)
            p.setByte(Var::W_Consistency_Degree, DegreeEnd);
        if (at == IdleAgainAt) {
            p.setByte(Var::W_Consistency_Degree, DegreeNone);
            // The run's three marks reached the plant.
            runsMarked += !p.text(Var::W_Consistency_T1).empty() &&
                !p.text(Var::W_Consistency_T2).empty() && !p.text(Var::W_Consistency_T3).empty();
        }
        // The mixer is off for a while between runs.
        if (at == 920 || at == 980)
            p.setByte(Var::GI_Mixer1_on, at == 980 ? 1 : 0);

        double value = 60.0 + 50.0 * std::sin(static_cast<double>(i) / 97.0);
        if (i % 5003 < 3)
            value = std::nan("");
        p.setDouble(Var::G_Mixer1_Consistency_Display, value);

        // Offline windows fall on idle ticks, so every run still gets all its marks.
        const bool offlineCycle = cycle % OfflineEvery == OfflineEvery - 1;
        const int which = static_cast<int>((cycle / OfflineEvery) % 3);
        if (offlineCycle && (at == OfflineFrom || at == OfflineFrom + OfflineTicks)) {
            ASSERT_TRUE(p.setOffline(Polled[which], at == OfflineFrom));
        }
        // Each window's first failed read is logged; the rest of it repeats that one.
        if (offlineCycle && at == OfflineFrom)
            ++expectedFailedReads[which];

        // Bars 1 to 5 only during a run's middle (a move sets the latch and restarts the curve,
        // which the run survives); bars 6 and 7 keep their mark times.
        if (at == BarMoveAt || at == BarMoveAt + BarMoveGap) {
            const int bar = 1 + barMoves % LevelBarCount;
            p.form.trackBar(bar).setPosition(static_cast<int>((i / 7) % 101));
            TrackBar1Change(p.form, bar);
            ++barMoves;
        }

        p.tick();

        if (i == warmUp) {
            baselineKiB = residentKiB();
            heapBaselineKiB = heapInUseKiB();
        }
        if (i > warmUp && i % 10'000 == 0) {
            peakKiB = std::max(peakKiB, residentKiB());
            heapPeakKiB = std::max(heapPeakKiB, heapInUseKiB());
            heapPeakKiB = std::max(heapPeakKiB, heapInUseKiB());
            if (std::getenv("KONSIVO_SOAK_VERBOSE"))
                std::printf("soak: tick %ld resident %ld KiB, heap %ld KiB\n", i, residentKiB(),
                            heapInUseKiB());
        }
    }
    peakKiB = std::max(peakKiB, residentKiB());
    heapPeakKiB = std::max(heapPeakKiB, heapInUseKiB());

    // Every track-bar move beeps once too.
    const long runs = p.beeps - barMoves;
    EXPECT_EQ(runs, ticks / CycleTicks + (ticks % CycleTicks > RunStartsAt));
    EXPECT_EQ(runsMarked, ticks / CycleTicks + (ticks % CycleTicks > IdleAgainAt));
    EXPECT_GT(barMoves, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p.failedReadLines(Polled[k], LIBSH_E_OFFLINE), expectedFailedReads[k])
            << varName(Polled[k]);
    EXPECT_EQ(LogFailCount, 0);

    // The log grows on disk; what the process holds must not grow with the ticks. The heap in
    // use swings by the font's text cache (at most 512 laid-out texts, dropped when full); the
    // resident size also keeps the allocator's free lists, which settle within a few hundred
    // thousand ticks.
    constexpr long AllowedHeapGrowthKiB = 1024;
    constexpr long AllowedResidentGrowthKiB = 4096;
    std::printf("soak: %ld ticks, %ld runs; after warm-up resident %ld KiB, heap %ld KiB; "
                "peaks %ld KiB, %ld KiB\n",
                ticks, runs, baselineKiB, heapBaselineKiB, peakKiB, heapPeakKiB);
    EXPECT_LE(heapPeakKiB - heapBaselineKiB, AllowedHeapGrowthKiB)
        << "the heap in use grew from " << heapBaselineKiB << " KiB to " << heapPeakKiB << " KiB";
    EXPECT_LE(peakKiB - baselineKiB, AllowedResidentGrowthKiB)
        << "resident memory grew from " << baselineKiB << " KiB to " << peakKiB << " KiB";
}

}  // namespace
}  // namespace konsivo::reliability
