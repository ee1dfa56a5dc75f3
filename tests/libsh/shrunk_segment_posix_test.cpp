// A segment cut short while it is mapped (another process truncates the object): every call of
// the reader and of the plant side answers with a code instead of dying of SIGBUS, the link comes
// back once a plant serves anew, and a SIGBUS that is not the library's still goes where it went
// without the library.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "libsh/layout.h"
#include "tests/libsh/plant_fixture.h"

namespace libshtest {
namespace {

using Buffer = std::array<unsigned char, LIBSH_MAX_VALUE>;

void cutTo(const std::string& segment, off_t size)
{
    int fd = ::shm_open(segment.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// A table of 40 blocks: 64 + 40 * 128 bytes, so entries 32 and on lie in the second page.
std::vector<LibshVarSpec> fortyBlocks()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 40; ++i)
            n.push_back("B" + std::to_string(i));
        return n;
    }();
    std::vector<LibshVarSpec> vars;
    for (const std::string& n : names)
        vars.push_back({n.c_str(), LIBSH_TYPE_BLOCK, 64});
    return vars;
}

class ShrunkSegmentTest : public SegmentTest {};

// Truncated to nothing under an attached reader, twice in a row (the second time shows that the
// first fault left SIGBUS deliverable to the library again): the reader's calls fail with codes
// and leave the buffer alone, the plant's calls too, and a new plant is followed with the
// identifiers handed out before.
TEST_F(ShrunkSegmentTest, ReaderAndPlantSurviveATruncationAndTheLinkComesBack)
{
    createPlant();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    const int32_t dbl = MemShGetIdentVarName("Double");
    const int32_t text = MemShGetIdentVarName("Text");
    ASSERT_GT(dbl, 0);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        double value = 10.0 * round;
        ASSERT_EQ(LibshPlantWriteByName(plant, "Double", &value, 8), LIBSH_OK);
        Buffer b{};
        ASSERT_EQ(MemShReadVar(dbl, b.data()), LIBSH_OK);

        cutTo(segment, 0);
        b.fill(0x5A);
        EXPECT_EQ(MemShReadVar(dbl, b.data()), LIBSH_E_SHRUNK);
        Buffer expected;
        expected.fill(0x5A);
        EXPECT_EQ(b, expected) << "a failed read wrote into the buffer";
        // Let go of: the name now holds an empty object, which no plant serves.
        EXPECT_EQ(MemShReadVar(dbl, b.data()), LIBSH_E_NO_PLANT);
        EXPECT_EQ(MemShWriteVar(text, "x"), LIBSH_E_NO_PLANT);
        EXPECT_EQ(MemShGetIdentVarName("Text"), 0);
        EXPECT_EQ(b, expected);

        // The plant side of the cut segment answers with codes too.
        EXPECT_EQ(LibshPlantWriteByName(plant, "Double", &value, 8), LIBSH_E_SHRUNK);
        EXPECT_EQ(LibshPlantHeartbeat(plant), LIBSH_E_SHRUNK);
        EXPECT_EQ(LibshPlantReadByName(plant, "Double", b.data(), nullptr), LIBSH_E_SHRUNK);
        LibshVarInfo info{};
        EXPECT_EQ(LibshPlantVarInfo(plant, 2, &info), LIBSH_E_SHRUNK);
        EXPECT_EQ(LibshPlantSetOffline(plant, 2, 1), LIBSH_E_SHRUNK);
        EXPECT_EQ(LibshPlantIsCurrent(plant), 0);
        EXPECT_EQ(b, expected);

        // A plant serving anew (the stale empty object is replaced) is read at the next call.
        createPlant();
        value = 100.0 + round;
        ASSERT_EQ(LibshPlantWriteByName(plant, "Double", &value, 8), LIBSH_OK);
        ASSERT_EQ(MemShReadVar(dbl, b.data()), LIBSH_OK);
        double got = 0;
        std::memcpy(&got, b.data(), 8);
        EXPECT_EQ(got, value);
        EXPECT_EQ(MemShWriteVar(text, "back"), LIBSH_OK);
    }
    EXPECT_EQ(MemShClose(), 1);
}

// Where the cut falls decides which access meets it: the header's page (the first access of any
// call), a later page of the table (only the entries there), or inside the last page, where no
// access faults and the periodic check of the object's size finds it.
TEST_F(ShrunkSegmentTest, EachKindOfCutEndsInACodeAndAReattach)
{
    const auto vars = fortyBlocks();
    const std::size_t full = libsh::HeaderSize + vars.size() * libsh::EntrySize;
    struct Case {
        const char* what;
        off_t size;
        int32_t probe;  // the identifier read after the cut
        int32_t thenOpenResult;  // what the name holds for a new attach afterwards
    } cases[] = {
        {"to nothing", 0, 1, LIBSH_E_NO_PLANT},
        {"to the first page, entry in the second", 4096, 36, LIBSH_E_CORRUPT},
        {"within the last page", off_t(full - 100), 1, LIBSH_E_CORRUPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibshPlantDestroy(plant);
        plant = nullptr;
        ASSERT_EQ(LibshPlantCreate(nullptr, vars.data(), int32_t(vars.size()), &plant), LIBSH_OK);
        ASSERT_EQ(MemShOpen(nullptr), 1);
        ASSERT_EQ(MemShGetIdentVarName(vars[std::size_t(c.probe - 1)].name), c.probe);
        Buffer b{};
        ASSERT_EQ(MemShReadVar(c.probe, b.data()), LIBSH_OK);

        cutTo(segment, c.size);
        int32_t rc = LIBSH_OK;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while ((rc = MemShReadVar(c.probe, b.data())) == LIBSH_OK &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(rc, LIBSH_E_SHRUNK);
        EXPECT_EQ(MemShReadVar(c.probe, b.data()), c.thenOpenResult);
        EXPECT_EQ(LibshPlantHeartbeat(plant), LIBSH_E_SHRUNK)
            << "the plant's periodic call must notice";
        MemShClose();
    }
}

// A SIGBUS the library did not cause reaches the handler that was installed before the library
// installed its own: the process's handler, or (without one) the sanitizer's or the default action.
void touchATruncatedFile()
{
    char path[] = "/tmp/konsivo-sigbus-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0 || ::ftruncate(fd, 4096) != 0)
        ::_exit(90);
    ::unlink(path);
    auto* p =
        static_cast<volatile unsigned char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    if (p == MAP_FAILED || ::ftruncate(fd, 0) != 0)
        ::_exit(91);
    (void)p[0];
    ::_exit(92);  // not reached: the access faults
}

// The library attached (and so its handler installed) in this process, with the segment cut
// under it and one guarded fault already taken.
void attachAndTakeOneFault(const std::string& segment)
{
    LibshPlant* p = nullptr;
    if (LibshPlantCreate(nullptr, sampleVars().data(), int32_t(sampleVars().size()), &p) !=
            LIBSH_OK ||
        MemShOpen(nullptr) != 1)
        ::_exit(93);
    int fd = ::shm_open(segment.c_str(), O_RDWR, 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0)
        ::_exit(94);
    ::close(fd);
    Buffer b{};
    if (MemShReadVar(2, b.data()) != LIBSH_E_SHRUNK)
        ::_exit(95);
    // This process ends in the handler, without the fixture's tear-down.
    ::shm_unlink(segment.c_str());
}

extern "C" void exitOnBus(int) { ::_exit(42); }

TEST_F(ShrunkSegmentTest, OtherBusErrorsGoToTheHandlerBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct sigaction sa = {};
            sa.sa_handler = exitOnBus;
            sigemptyset(&sa.sa_mask);
            ::sigaction(SIGBUS, &sa, nullptr);
            attachAndTakeOneFault(segment);
            touchATruncatedFile();
        },
        ::testing::ExitedWithCode(42), "");
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's own handler was there first: it still reports the fault.
    EXPECT_DEATH(
        {
            attachAndTakeOneFault(segment);
            touchATruncatedFile();
        },
        "AddressSanitizer: BUS");
#else
    EXPECT_EXIT(
        {
            attachAndTakeOneFault(segment);
            touchATruncatedFile();
        },
        ::testing::KilledBySignal(SIGBUS), "");
#endif
}

}  // namespace
}  // namespace libshtest
