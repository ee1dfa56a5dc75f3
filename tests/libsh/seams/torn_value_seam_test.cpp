// The seqlock's two checks, each shown on one CPU as on many: the test copy of the library stops
// a write, or a read, halfway through a value's words (libsh_test_midway), and the other side
// runs in the pause. A reader that took a value whose counter is odd, or that did not look at the
// counter again after its copy, returns the torn value these tests look for.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "libsh/segment.h"
#include "tests/libsh/plant_fixture.h"

namespace libshtest {
namespace {

using Buffer = std::array<unsigned char, LIBSH_MAX_VALUE>;
using Clock = std::chrono::steady_clock;

// What the pause does; set by the test before the side it stops runs.
enum class Stop { Nothing, Writer, Reader };
std::atomic<Stop> stopSide{Stop::Nothing};
std::atomic<bool> inPause{false};
std::atomic<bool> goOn{false};
// The write that a paused reader lets through, done by the writer thread.
std::atomic<bool> writeNow{false};
std::atomic<bool> written{false};

bool waitFor(const std::atomic<bool>& flag)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!flag.load() && Clock::now() < deadline)
        std::this_thread::yield();
    return flag.load();
}

extern "C" void pauseHalfway(int writing)
{
    const Stop side = writing ? Stop::Writer : Stop::Reader;
    Stop expected = side;
    // Once: the side is cleared as it stops, so the rest of the run goes through.
    if (!stopSide.compare_exchange_strong(expected, Stop::Nothing))
        return;
    inPause = true;
    if (side == Stop::Reader) {
        writeNow = true;
        waitFor(written);
    } else {
        waitFor(goOn);
    }
    inPause = false;
}

Buffer filled(unsigned char c)
{
    Buffer b;
    b.fill(c);
    return b;
}

class TornValueSeamTest : public SegmentTest {
protected:
    void SetUp() override
    {
        SegmentTest::SetUp();
        stopSide = Stop::Nothing;
        inPause = goOn = writeNow = written = false;
        libsh::libsh_test_midway = pauseHalfway;
        createPlant();
        block = LibshPlantIdent(plant, "Block");
        ASSERT_GT(block, 0);
        const Buffer first = filled(0x11);
        ASSERT_EQ(LibshPlantWrite(plant, block, first.data(), first.size()), LIBSH_OK);
        ASSERT_EQ(MemShOpen(nullptr), 1);
        ident = MemShGetIdentVarName("Block");
        ASSERT_GT(ident, 0);
    }
    void TearDown() override
    {
        libsh::libsh_test_midway = nullptr;
        SegmentTest::TearDown();
    }

    int32_t block = 0;
    int32_t ident = 0;
};

// A write stopped with half its words stored: the counter is odd, and a read gives up (busy)
// rather than take the half-new value; once the write ends the new value comes whole.
TEST_F(TornValueSeamTest, AReadDuringAHalfDoneWriteTakesNothing)
{
    const Buffer second = filled(0x22);
    stopSide = Stop::Writer;
    std::thread writer([&] { LibshPlantWrite(plant, block, second.data(), second.size()); });
    ASSERT_TRUE(waitFor(inPause)) << "the write never reached its half";

    Buffer got = filled(0x5A);
    const int32_t rc = MemShReadVar(ident, got.data());
    goOn = true;
    writer.join();
    EXPECT_EQ(rc, LIBSH_E_BUSY) << "a read under a write in progress took a value";
    EXPECT_EQ(got, filled(0x5A)) << "a read under a write in progress wrote into the buffer";

    ASSERT_EQ(MemShReadVar(ident, got.data()), LIBSH_OK);
    EXPECT_EQ(got, second);
}

// A read stopped with half the words copied while a whole write goes through: the counter has
// moved when it looks again, so it copies anew and returns the new value whole, never half of
// each.
TEST_F(TornValueSeamTest, AReadThatAWriteOvertookCopiesAgain)
{
    const Buffer second = filled(0x33);
    std::thread writer([&] {
        if (!waitFor(writeNow))
            return;
        LibshPlantWrite(plant, block, second.data(), second.size());
        written = true;
    });
    stopSide = Stop::Reader;
    Buffer got{};
    const int32_t rc = MemShReadVar(ident, got.data());
    writeNow = true;  // should the read never have paused
    writer.join();
    EXPECT_TRUE(written) << "the write did not run in the read's pause";
    ASSERT_EQ(rc, LIBSH_OK);
    EXPECT_EQ(got, second) << "the read returned words of two writes";
}

}  // namespace
}  // namespace libshtest
