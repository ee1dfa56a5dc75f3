#pragma once
// One mapping of a plant's segment, checked against its mapped size, with the seqlocked value
// copies. Used by the reader calls and by the plant side alike.
//
// The mapped memory is untrusted: the header is copied out once at attach and checked (its layout
// version chooses the entry's field offsets then, for the mapping's lifetime); an entry's type and
// capacity are copied and checked at every access; no copy is longer than LIBSH_MAX_VALUE bytes.
//
// Another process may cut the object short while it is mapped. Every access to the mapping runs
// under a SIGBUS guard (fault_guard.h); the first access that meets a page the object no longer
// has marks the segment faulted, and from then on no call touches the mapping again: calls that
// return a code return LIBSH_E_SHRUNK, the others report nothing (false, -1, 0). The owner then
// detaches.

#include <cstddef>
#include <cstdint>
#include <string>

#include "libsh/layout.h"
#include "libsh/segment_os.h"

namespace libsh {

// What an entry's type and capacity come to, after the checks.
#ifdef LIBSH_TEST_SEAMS
// Only in the test copy of the library (tests/CMakeLists.txt): called halfway through a value's
// copy, by a write (writing 1) with the counter odd and half the words stored, and by a read
// (writing 0) between its two looks at the counter, so that a test on one CPU can stop either
// there and let the other side run. Null: no pause.
extern "C" void (*libsh_test_midway)(int writing);
#endif

struct EntryShape {
    std::uint8_t type = 0;
    std::size_t size = 0;  // bytes a read copies: 1, 8 or the capacity
};

class Segment {
public:
    Segment() = default;
    ~Segment();
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    // Maps the existing segment `name` and checks it. LIBSH_E_NO_PLANT when it does not exist, is
    // still being created, was closed, or its plant process has ended; LIBSH_E_CORRUPT when its
    // layout fails the checks.
    int attach(const std::string& name);
    // Creates `name` (which must not exist, or be a mapping that outlived its plant where the
    // system keeps those, which is then cleared) for the given table, in LayoutVersion; see
    // LibshPlantCreate.
    int create(const std::string& name, std::uint32_t count);
    void detach();

    bool mapped() const { return base_ != nullptr; }
    // Whether an access met the mapping cut short (sticky until detach or the next attach).
    bool faulted() const { return faulted_; }
    // Whether the object is now shorter than the mapping (one fstat).
    bool cutShort() const;
    std::uint32_t count() const { return count_; }
    std::uint64_t generation() const { return generation_; }
    const std::string& name() const { return name_; }

    // Whether the header still says live, cheaply (a single load).
    bool live() const;
    // The fuller check: live, the name still refers to this object, the object has not shrunk
    // and the plant process is still there. Costs a few system calls.
    bool current() const;
    void markClosed();
    // Whether the name still refers to this very object.
    bool nameIsOurs() const;

    // Table access by index (0-based); the callers check index < count().
    int shape(std::uint32_t index, EntryShape& out) const;
    // The entry's name, copied and zero-terminated; false when it has no terminator in its field.
    bool entryName(std::uint32_t index, char (&out)[LIBSH_MAX_NAME]) const;
    // The index of the entry called name, or -1.
    long find(const char* name) const;
    bool offline(std::uint32_t index) const;
    int setOffline(std::uint32_t index, bool offline);
    std::uint64_t changes(std::uint32_t index) const;

    // What a read or write checks besides the entry, in the same guarded pass as the copy (one
    // guard per call keeps MemShReadVar cheap).
    enum Checks : unsigned {
        NoChecks = 0,
        RequireLive = 1,  // the header says live; NotLive otherwise
        HonourOffline = 2,  // reads only: an entry marked offline fails with LIBSH_E_OFFLINE
    };
    // What read and write return, beside the LIBSH_* codes, when RequireLive found the segment
    // closed: the caller lets go of it.
    static constexpr int NotLive = -1;

    // Seqlocked copies. read copies shape.size bytes into out (at least LIBSH_MAX_VALUE bytes) and
    // only on success; write takes size bytes of value, zero-pads to the capacity and, for a text,
    // cuts it before its terminator or at capacity - 1 so that it is always stored terminated.
    int read(std::uint32_t index, void* out, std::uint64_t* changes,
             unsigned checks = NoChecks) const;
    int write(std::uint32_t index, const void* value, std::size_t size, unsigned checks = NoChecks);

    // Table set-up by the creator, before publish(); false when the mapping faulted.
    bool initEntry(std::uint32_t index, const char* name, std::uint8_t type, std::uint8_t capacity);
    bool publish();

    std::uint64_t heartbeat() const;
    bool beat();

private:
    unsigned char* entry(std::uint32_t index) const
    {
        return base_ + HeaderSize + std::size_t{index} * EntrySize;
    }
    // Runs body() under the SIGBUS guard of the mapping; false (and faulted from then on) when an
    // access faulted or had faulted before.
    template <class Body> bool touch(Body&& body) const;
    int shapeOf(unsigned char* e, EntryShape& out) const;
    // Whether the checks let a call at the entries go on: NotLive when RequireLive is asked and the
    // plant has closed the segment, LIBSH_OK otherwise. Callers must run it under touch().
    int liveness(unsigned checks) const;

    std::string name_;
    os::Object object_;
    unsigned char* base_ = nullptr;
    std::size_t length_ = 0;
    std::uint32_t count_ = 0;
    EntryLayout layout_ = *entryLayout(LayoutVersion);
    std::uint64_t generation_ = 0;
    std::int32_t pid_ = 0;
    mutable bool faulted_ = false;
};

}  // namespace libsh
