// The bridge's waits between connection attempts.

#include <gtest/gtest.h>

#include <vector>

#include "tools/bridge/backoff.h"

namespace konsivo::bridge {
namespace {

using std::chrono::milliseconds;

std::vector<long long> waits(Backoff& b, int n)
{
    std::vector<long long> out;
    for (int i = 0; i < n; ++i)
        out.push_back(b.next().count());
    return out;
}

TEST(BridgeBackoff, DoublesFromTheShortestUpToTheLongest)
{
    Backoff b(milliseconds(500), milliseconds(10000));
    EXPECT_EQ(waits(b, 8),
              (std::vector<long long>{500, 1000, 2000, 4000, 8000, 10000, 10000, 10000}));
}

// After a connection or a loss the PLC is tried soon again, not after the longest wait.
TEST(BridgeBackoff, StartsAgainAtTheShortestAfterAReset)
{
    Backoff b(milliseconds(200), milliseconds(400));
    EXPECT_EQ(waits(b, 4), (std::vector<long long>{200, 400, 400, 400}));
    b.reset();
    EXPECT_EQ(waits(b, 2), (std::vector<long long>{200, 400}));
}

TEST(BridgeBackoff, TheMappingsLongestWaitsNeverOverflow)
{
    // The mapping allows up to 600000 ms; doubling past it stays there.
    Backoff b(milliseconds(10), milliseconds(600000));
    long long last = 0;
    for (int i = 0; i < 100; ++i)
        last = b.next().count();
    EXPECT_EQ(last, 600000);
    // A shortest above the longest (which the mapping refuses) waits the shortest.
    Backoff odd(milliseconds(900), milliseconds(800));
    EXPECT_EQ(waits(odd, 2), (std::vector<long long>{900, 900}));
}

}  // namespace
}  // namespace konsivo::bridge
