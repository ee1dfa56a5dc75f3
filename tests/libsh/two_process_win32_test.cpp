// The library between two real processes on Windows: a plant process writing as fast as it can
// over the named file mapping, and the test as reader through the five calls. No read may return a
// torn value, and a plant whose process has ended is noticed.

#include <windows.h>

#include <array>
#include <chrono>
#include <string>

#include "tests/libsh/plant_fixture.h"

namespace libshtest {
namespace {

using Clock = std::chrono::steady_clock;

// Starts the writer for segment; its process handle, or null.
HANDLE startWriter(const std::string& segment, int pauseMs, int runMs)
{
    std::wstring command = L"\"" KONSIVO_SEGMENT_WRITER L"\" " +
        std::wstring(segment.begin(), segment.end()) + L" " + std::to_wstring(pauseMs) + L" " +
        std::to_wstring(runMs);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi))
        return nullptr;
    ::CloseHandle(pi.hThread);
    return pi.hProcess;
}

class TwoProcesses : public SegmentTest {};

TEST_F(TwoProcesses, ReadsAgainstAWritingPlantAreNeverTornAndItsEndIsNoticed)
{
    HANDLE writer = startWriter(segment, 0, 3000);
    ASSERT_NE(writer, nullptr);
    // The plant needs a moment to create its segment.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (MemShOpen("konsivo.exe") != 1 && Clock::now() < deadline)
        ::Sleep(5);
    ASSERT_EQ(MemShOpen("konsivo.exe"), 1);
    const int32_t block = MemShGetIdentVarName("Block");
    const int32_t value = MemShGetIdentVarName("Double");
    ASSERT_EQ(block, 1);
    ASSERT_EQ(value, 2);

    int reads = 0, changes = 0, torn = 0, busy = 0;
    unsigned char last = 0;
    std::array<unsigned char, LIBSH_MAX_VALUE> b{};
    const auto until = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < until) {
        // A writer preempted inside its copy on a loaded machine may hold a value longer than a
        // reader waits (LIBSH_E_BUSY): a failed read, never a torn one.
        ++reads;
        int32_t rc = MemShReadVar(block, b.data());
        if (rc == LIBSH_OK) {
            for (unsigned char c : b)
                torn += c != b[0];
            changes += b[0] != last;
            last = b[0];
        } else {
            ASSERT_EQ(rc, LIBSH_E_BUSY);
            ++busy;
        }
        double d = 0.5;
        ++reads;
        rc = MemShReadVar(value, &d);
        if (rc == LIBSH_OK) {
            EXPECT_EQ(d, double(std::uint64_t(d)));
        } else {
            ASSERT_EQ(rc, LIBSH_E_BUSY);
            ++busy;
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // The reads met a plant that really was writing.
    EXPECT_GT(changes, 10);
    EXPECT_LT(busy * 100, reads) << "more than one read in a hundred gave up";

    // The plant ends (its time is up; killed, it would end the same for the readers).
    ::TerminateProcess(writer, 0);
    ASSERT_EQ(::WaitForSingleObject(writer, 20000), WAIT_OBJECT_0);
    ::CloseHandle(writer);
    int rc = LIBSH_OK;
    const auto gone = Clock::now() + std::chrono::seconds(5);
    // Killed in the middle of a write, it leaves the value locked: reads fail as busy until the
    // check of the plant's process, a quarter of a second at most, finds it gone.
    while ((rc = MemShReadVar(block, b.data())) != LIBSH_E_NO_PLANT && Clock::now() < gone)
        ::Sleep(20);
    EXPECT_EQ(rc, LIBSH_E_NO_PLANT);
}

}  // namespace
}  // namespace libshtest
