// The Windows tick is GetTickCount, 32 bits of milliseconds that wrap after 49.7 days. Here the
// system's own count is offset (through the program's import of GetTickCount) to just before the
// wrap, and the polling tick runs every 50 ms in real time across it: the clock seam, the run's
// elapsed seconds, its time mark and the link's once-a-minute line all stay right.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "measure/measure_run.h"
#include "measure/polling_tick.h"
#include "plant_fixture.h"
#include "platform/clock.h"
#include "platform/system_clock.h"
#include "support/import_hook_win32.h"

namespace konsivo {
namespace {

using test::ImportHook;
using test::PlantFixture;

// How far the hooked count stands from the system's.
std::uint32_t tickOffset = 0;
ImportHook* tickHook = nullptr;

DWORD WINAPI offsetTickCount()
{
    using Call = DWORD(WINAPI*)();
    return reinterpret_cast<Call>(tickHook->original())() + tickOffset;
}

class TickWrap : public PlantFixture {
protected:
    // The system's count made to read `before` milliseconds short of the wrap now; the fixture's
    // own clock gives way to the real one.
    void startBeforeTheWrap(std::uint32_t before)
    {
        tickOffset = 0u - before - ::GetTickCount();
        hook = std::make_unique<ImportHook>("kernel32.dll", "GetTickCount",
                                            reinterpret_cast<void*>(&offsetTickCount));
        tickHook = hook.get();
        ASSERT_TRUE(hook->installed()) << "no GetTickCount in the import table";
        setTickSourceForTesting({});
    }
    void TearDown() override
    {
        hook.reset();
        tickHook = nullptr;
    }

    std::unique_ptr<ImportHook> hook;
};

// Timer1 every 50 ms by the steady clock, until done() or the limit.
template <class Done> int pollUntil(FormState& form, Done done, std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + limit;
    Clock::time_point next = Clock::now();
    int ticks = 0;
    while (!done() && Clock::now() < end) {
        next += std::chrono::milliseconds(Timer1IntervalMs);
        std::this_thread::sleep_until(next);
        Timer1Timer(form);
        ++ticks;
    }
    return ticks;
}

TEST_F(TickWrap, TheRealCountCrossesTheWrapAndEveryStepStaysSmall)
{
    startBeforeTheWrap(300);
    const std::uint32_t first = getTickCount();
    EXPECT_GE(first, 0xFFFFFFFFu - 400) << "the seam does not reach GetTickCount";
    EXPECT_LT(systemTickCount() - first, 100u) << "the program's clock is not the system's";
    std::uint32_t last = first;
    bool wrapped = false;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(700)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Timer1IntervalMs));
        const std::uint32_t read = getTickCount();
        wrapped = wrapped || read < last;
        // Taken modulo 2^32, the step is the time that passed, across the wrap too.
        EXPECT_LT(read - last, 1000u) << last << " to " << read;
        last = read;
    }
    EXPECT_TRUE(wrapped) << "from " << first << " to " << last;
    const std::uint32_t passed = last - first;
    EXPECT_GE(passed, 600u);
    EXPECT_LT(passed, 5000u);
}

// A run that starts 1.2 s before the wrap: its seconds count on across it, never back or ahead
// of the real time, and its 2 s mark comes after the wrap at 2 s.
TEST_F(TickWrap, ARunAcrossTheWrapCountsItsSecondsAndTakesItsMarkOnTime)
{
    form.trackBar(6).setPosition(2);
    form.DisplayValue = 57;
    setConsistency(57.0);
    startBeforeTheWrap(1200);
    setDegree(1);
    Timer1Timer(form);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_GE(form.StartTick, 0xFFFFFFFFu - 1300) << "the run did not start before the wrap";

    std::int32_t seconds = 0;
    bool backwards = false;
    bool ahead = false;
    pollUntil(
        form,
        [&] {
            backwards = backwards || form.ElapsedSeconds < seconds;
            seconds = form.ElapsedSeconds;
            const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
            // The count is read before the real time: it may trail it, never pass it.
            ahead = ahead || seconds * 1000LL > real + 100;
            return seconds >= 3;
        },
        std::chrono::seconds(10));
    EXPECT_FALSE(backwards);
    EXPECT_FALSE(ahead);
    EXPECT_EQ(seconds, 3);
    EXPECT_LT(getTickCount(), form.StartTick) << "the count has wrapped since the start";
    EXPECT_EQ(text(Var::W_Consistency_T1), std::string("57") + '\xB0' + "/2s");
}

// A plant variable that fails from before the wrap: the first failure is told, and the line that
// counts the repeats waits its minute, which a difference gone wrong at the wrap would cut short.
TEST_F(TickWrap, TheOnceAMinuteLineOfAFailingReadWaitsItsMinuteAcrossTheWrap)
{
    setMixer(true);
    startBeforeTheWrap(500);
    Timer1Timer(form);
    const std::size_t before = logLines().size();
    setOffline(Var::GI_Mixer1_on, true);
    const std::uint32_t first = getTickCount();
    const auto past = [&] { return getTickCount() - first >= 1500; };
    const int ticks = pollUntil(form, past, std::chrono::seconds(10));
    EXPECT_GT(ticks, 10);
    EXPECT_LT(getTickCount(), first) << "the count has wrapped since the first failure";
    EXPECT_EQ(logLines().size() - before, 1u);
    EXPECT_EQ(logLinesNaming("GI_Mixer1_on"), 1);
}

}  // namespace
}  // namespace konsivo
