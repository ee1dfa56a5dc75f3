// The library between two real processes: a forked plant and the test as reader.

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/libsh/forged_segment.h"
#include "tests/libsh/plant_fixture.h"

namespace libshtest {
namespace {

using Clock = std::chrono::steady_clock;
using Buffer = std::array<unsigned char, LIBSH_MAX_VALUE>;

const std::vector<LibshVarSpec> ProcessVars = {
    {"Double", LIBSH_TYPE_DOUBLE, 8},
    {"Block", LIBSH_TYPE_BLOCK, 64},
    {"Text", LIBSH_TYPE_TEXT, 64},
    {"Reply", LIBSH_TYPE_TEXT, 64},
};

// The plant's handle on a segment of ProcessVars in the given layout version, or null.
LibshPlant* serve(std::uint32_t version)
{
    LibshPlant* plant = nullptr;
    if (version == libsh::LayoutVersion)
        LibshPlantCreate(nullptr, ProcessVars.data(), int32_t(ProcessVars.size()), &plant);
    else if (forge(LibshSegmentName(), forgedSegment(version, ProcessVars),
                   entryAt(ProcessVars.size())))
        LibshPlantAttach(nullptr, &plant);
    return plant;
}

// A forked plant process. body runs in the child after the plant is created and ready has been
// signalled; its return value is the child's exit code. A plant of an older layout version is
// one that forges its segment in that version and serves it through an attached handle, as the
// library does with a segment an older plant created.
class PlantProcess {
public:
    explicit PlantProcess(std::function<int(LibshPlant*)> body,
                          std::uint32_t version = libsh::LayoutVersion)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            LibshPlant* plant = serve(version);
            if (!plant)
                ::_exit(90);
            double one = 1.0;
            LibshPlantWriteByName(plant, "Double", &one, 8);
            char r = 'r';
            if (::write(fds[1], &r, 1) != 1)
                ::_exit(91);
            int code = body(plant);
            LibshPlantDestroy(plant);
            ::_exit(code);
        }
        ::close(fds[1]);
        ready_ = fds[0];
    }
    ~PlantProcess()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (ready_ >= 0)
            ::close(ready_);
    }
    // Whether the child signalled ready within five seconds.
    bool waitReady()
    {
        pollfd p{ready_, POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, 5000) == 1 && ::read(ready_, &c, 1) == 1 && c == 'r';
    }
    void kill() { ::kill(pid_, SIGKILL); }
    // The child's exit code, or -1 when it was killed.
    int wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int ready_ = -1;
    bool reaped_ = false;
};

// Polls cond until it holds or the deadline passes.
bool eventually(const std::function<bool()>& cond,
                std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cond();
}

double readDouble(int32_t id, int32_t& rc)
{
    Buffer b{};
    rc = MemShReadVar(id, b.data());
    double d = 0;
    std::memcpy(&d, b.data(), 8);
    return d;
}

// The first two CPUs this process may run on, or false when it may run on one only.
bool twoCpus(int& first, int& second)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return false;
    first = second = -1;
    for (int c = 0; c < CPU_SETSIZE && second < 0; ++c) {
        if (!CPU_ISSET(c, &set))
            continue;
        (first < 0 ? first : second) = c;
    }
    return second >= 0;
}

bool pinTo(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return ::sched_setaffinity(0, sizeof one, &one) == 0;
}

// Keeps the calling thread on one CPU for its lifetime, then gives back the CPUs it had.
class PinnedTo {
public:
    explicit PinnedTo(int cpu)
    {
        CPU_ZERO(&saved_);
        ok_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0 && pinTo(cpu);
    }
    ~PinnedTo() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t saved_;
    bool ok_ = false;
};

// Memory that a forked child shares with the test: how far the writer got, and when to stop.
struct WriterShared {
    std::atomic<std::uint64_t> writes{0};
    std::atomic<int> stop{0};
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);

class TwoProcessTest : public SegmentTest {};

TEST_F(TwoProcessTest, ValuesCrossBothWays)
{
    PlantProcess child([](LibshPlant* p) {
        const char hello[] = "from the plant";
        LibshPlantWriteByName(p, "Text", hello, sizeof hello);
        double d = 57.5;
        LibshPlantWriteByName(p, "Double", &d, 8);
        char reply[LIBSH_MAX_VALUE] = {};
        bool got = eventually([&] {
            return LibshPlantReadByName(p, "Reply", reply, nullptr) == LIBSH_OK &&
                std::strcmp(reply, "57\xB0/30s") == 0;
        });
        return got ? 0 : 1;
    });
    ASSERT_TRUE(child.waitReady());
    ASSERT_EQ(MemShOpen(nullptr), 1);
    int32_t dbl = MemShGetIdentVarName("Double");
    int32_t rc = 0;
    EXPECT_TRUE(eventually([&] { return readDouble(dbl, rc) == 57.5 && rc == LIBSH_OK; }));
    Buffer text{};
    ASSERT_EQ(MemShReadVar(MemShGetIdentVarName("Text"), text.data()), LIBSH_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "from the plant");
    Buffer reply{};
    std::memcpy(reply.data(), "57\xB0/30s", 8);
    ASSERT_EQ(MemShWriteVar(MemShGetIdentVarName("Reply"), reply.data()), LIBSH_OK);
    EXPECT_EQ(child.wait(), 0) << "the plant did not see the reader's text";
}

// The plant, on a CPU of its own, rewrites a 64-byte block and a text as fast as it can, each time
// all bytes alike, while the test reads them through MemShReadVar on a second CPU for a second: a
// read that mixed two writes would show two different bytes. On one CPU the two processes take
// turns, so a write is cut only where the scheduler happens to preempt it: the test still runs
// there, and TornValueSeamTest stops each side in the other's middle on purpose. Once for each
// layout version: the value spans the counter's cache line in one and lies beside it in the other.
class TornValueTest : public SegmentTest, public ::testing::WithParamInterface<std::uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Versions, TornValueTest, everyLayoutVersion(), layoutVersionName);

TEST_P(TornValueTest, ReaderNeverSeesATornValue)
{
    int readerCpu = -1, writerCpu = -1;
    // On one CPU both run there and take turns; the pauses of the seam tests (seams/) put a
    // write and a read into each other's middle there.
    if (!twoCpus(readerCpu, writerCpu))
        writerCpu = readerCpu;
    ASSERT_GE(readerCpu, 0) << "no CPU to run on";
    void* map = ::mmap(nullptr, sizeof(WriterShared), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* shared = new (map) WriterShared;
    PlantProcess child(
        [shared, writerCpu](LibshPlant* p) {
            if (!pinTo(writerCpu))
                return 2;
            int32_t block = LibshPlantIdent(p, "Block");
            int32_t text = LibshPlantIdent(p, "Text");
            // Bounded also should the test die before it says stop.
            auto end = Clock::now() + std::chrono::seconds(20);
            for (std::uint32_t i = 1;
                 !shared->stop.load(std::memory_order_relaxed) && Clock::now() < end; ++i) {
                unsigned char v[LIBSH_MAX_VALUE];
                std::memset(v, int(i % 251) + 1, sizeof v);
                if (LibshPlantWrite(p, block, v, sizeof v) != LIBSH_OK)
                    return 3;
                v[i % 60 + 1] = 0;  // texts of changing length
                if (LibshPlantWrite(p, text, v, sizeof v) != LIBSH_OK)
                    return 3;
                shared->writes.fetch_add(1, std::memory_order_relaxed);
            }
            return 0;
        },
        GetParam());
    ASSERT_TRUE(child.waitReady());
    PinnedTo pinned(readerCpu);
    ASSERT_TRUE(pinned.ok());
    ASSERT_EQ(MemShOpen(nullptr), 1);
    int32_t block = MemShGetIdentVarName("Block");
    int32_t text = MemShGetIdentVarName("Text");
    int distinct = 0, torn = 0, busy = 0, reads = 0;
    unsigned char last = 0;
    std::uint64_t writesBefore = shared->writes.load(std::memory_order_relaxed);
    auto end = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < end) {
        // A writer preempted inside its copy on a loaded machine may hold a value longer than a
        // reader waits (LIBSH_E_BUSY): a failed read, never a torn one.
        Buffer b{};
        int32_t rc = MemShReadVar(block, b.data());
        ++reads;
        if (rc == LIBSH_OK) {
            for (unsigned char c : b)
                torn += c != b[0];
            distinct += b[0] != last;
            last = b[0];
        } else {
            ASSERT_EQ(rc, LIBSH_E_BUSY);
            ++busy;
        }

        Buffer t{};
        rc = MemShReadVar(text, t.data());
        ++reads;
        if (rc == LIBSH_OK) {
            std::size_t len = ::strnlen(reinterpret_cast<const char*>(t.data()), t.size());
            for (std::size_t k = 1; k < len; ++k)
                torn += t[k] != t[0];
        } else {
            ASSERT_EQ(rc, LIBSH_E_BUSY);
            ++busy;
        }
    }
    std::uint64_t writesDuring = shared->writes.load(std::memory_order_relaxed) - writesBefore;
    shared->stop.store(1, std::memory_order_relaxed);
    EXPECT_EQ(child.wait(), 0) << "the plant could not pin itself or write";
    ::munmap(map, sizeof(WriterShared));
    EXPECT_EQ(torn, 0) << "torn bytes in " << reads << " reads";
    EXPECT_GT(writesDuring, 1000u) << "the writer was not writing while the test read";
    EXPECT_GT(distinct, 10) << "the reader did not see the writer's values change";
    EXPECT_LT(busy * 100, reads) << "more than one read in a hundred gave up";
}

TEST_F(TwoProcessTest, PlantThatGoesAndComesBackIsFoundAgain)
{
    int32_t dbl = 0, rc = 0;
    {
        PlantProcess first([](LibshPlant*) {
            ::pause();
            return 0;
        });
        ASSERT_TRUE(first.waitReady());
        ASSERT_EQ(MemShOpen(nullptr), 1);
        dbl = MemShGetIdentVarName("Double");
        ASSERT_EQ(readDouble(dbl, rc), 1.0);
        // Killed, it cannot mark its segment closed: the reader notices the plant process gone.
        first.kill();
        first.wait();
    }
    EXPECT_TRUE(eventually([&] { return readDouble(dbl, rc), rc == LIBSH_E_NO_PLANT; }));
    Buffer b;
    b.fill(0x77);
    EXPECT_EQ(MemShReadVar(dbl, b.data()), LIBSH_E_NO_PLANT);
    EXPECT_EQ(b[0], 0x77);

    PlantProcess second([](LibshPlant* p) {
        double two = 2.0;
        LibshPlantWriteByName(p, "Double", &two, 8);
        // Ends in order once the reader has read it: the reader is told at its next call.
        char reply[LIBSH_MAX_VALUE] = {};
        eventually([&] {
            return LibshPlantReadByName(p, "Reply", reply, nullptr) == LIBSH_OK && reply[0] == 'x';
        });
        return 0;
    });
    ASSERT_TRUE(second.waitReady());
    EXPECT_TRUE(eventually([&] { return readDouble(dbl, rc) == 2.0 && rc == LIBSH_OK; }));
    ASSERT_EQ(MemShWriteVar(MemShGetIdentVarName("Reply"), "x"), LIBSH_OK);
    EXPECT_EQ(second.wait(), 0);
    readDouble(dbl, rc);
    EXPECT_EQ(rc, LIBSH_E_NO_PLANT);
    EXPECT_EQ(MemShClose(), 1);
}

}  // namespace
}  // namespace libshtest
