// The guard itself: a caught fault leaves the thread's guard as it was before the guarded call,
// at the top level and inside another guard, so a later fault finds a live guard or none, never
// the frame of one that has returned. (A guard left pointing into a returned frame jumps there at
// the next fault; only a sanitizer would see that, and only when a second fault comes.)

#include "libsh/fault_guard.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace libshtest {
namespace {

using libsh::guarded;

// The calling thread's guard. The undefined-behaviour sanitizer takes the address of the
// initial-exec thread-local variable in a program (not in the library) for a null one.
__attribute__((no_sanitize("undefined"))) libsh::FaultGuard* currentGuard()
{
    return libsh::currentFaultGuard;
}

// Two pages of a memory file, mapped, with the file then cut to nothing: every access faults.
class CutMapping {
public:
    CutMapping()
    {
        length_ = 2 * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        fd_ = ::memfd_create("konsivo-guard-test", MFD_CLOEXEC);
        if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(length_)) != 0)
            return;
        void* p = ::mmap(nullptr, length_, PROT_READ, MAP_SHARED, fd_, 0);
        if (p == MAP_FAILED || ::ftruncate(fd_, 0) != 0)
            return;
        base_ = static_cast<const unsigned char*>(p);
    }
    ~CutMapping()
    {
        if (base_)
            ::munmap(const_cast<unsigned char*>(base_), length_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    CutMapping(const CutMapping&) = delete;
    CutMapping& operator=(const CutMapping&) = delete;

    const unsigned char* base() const { return base_; }
    std::size_t length() const { return length_; }

private:
    int fd_ = -1;
    const unsigned char* base_ = nullptr;
    std::size_t length_ = 0;
};

TEST(FaultGuard, ACaughtFaultLeavesTheGuardAsItWasOutside)
{
    libsh::installFaultHandler();
    CutMapping cut;
    ASSERT_NE(cut.base(), nullptr);
    const unsigned char* at = cut.base() + 100;
    volatile unsigned char got = 0;

    ASSERT_EQ(currentGuard(), nullptr);
    EXPECT_FALSE(guarded(cut.base(), cut.length(), [&] { got = *at; }));
    EXPECT_EQ(currentGuard(), nullptr) << "the guard of a returned call is still in place";

    // Inside another guard (over memory that does not fault): back to the outer one.
    const unsigned char plain[64] = {1};
    libsh::FaultGuard* outer = nullptr;
    libsh::FaultGuard* afterInner = nullptr;
    bool innerRan = true;
    EXPECT_TRUE(guarded(plain, sizeof plain, [&] {
        outer = currentGuard();
        innerRan = guarded(cut.base(), cut.length(), [&] { got = *at; });
        afterInner = currentGuard();
        got = plain[0];
    }));
    EXPECT_FALSE(innerRan);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(afterInner, outer) << "the inner guard's fault did not give the outer guard back";
    EXPECT_EQ(currentGuard(), nullptr);

    // And the next fault is caught again, by a guard of its own.
    EXPECT_FALSE(guarded(cut.base(), cut.length(), [&] { got = *(at + 1); }));
    EXPECT_EQ(currentGuard(), nullptr);
    EXPECT_EQ(got, 1);
}

}  // namespace
}  // namespace libshtest
