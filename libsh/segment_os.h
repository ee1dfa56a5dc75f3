#pragma once
// What a segment needs of the operating system: a named shared object mapped into the process,
// the plant's process, the clocks and short sleeps. POSIX shared memory on Linux
// (segment_os.cpp), a named file mapping in the session's Local\ namespace on Windows
// (segment_os_win32.cpp); the layout, the checks and the seqlock above it are the same.

#include <cstddef>
#include <cstdint>
#include <string>

namespace libsh::os {

// One open shared object and what tells it apart from another one of the same name.
struct Object {
    std::intptr_t handle = -1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Maps the existing object `name`: LIBSH_OK with base and length (never more than the object
// holds, nor more than MaxSegmentSize), LIBSH_E_NO_PLANT when there is none or it has not been
// sized yet, LIBSH_E_CORRUPT when it is too small for a header.
int openExisting(const std::string& name, Object& object, unsigned char*& base,
                 std::size_t& length);
// Creates `name` for at least length bytes, zeroed, readable and writable by its creator (and on
// Linux its group), and maps it: LIBSH_OK with base and the mapped length, LIBSH_E_EXISTS when
// the name is taken, LIBSH_E_SYSTEM when the system refuses. *reused is set when the system hands
// back an object of that name that outlived its plant (Windows keeps a named mapping while any
// process maps it): its old contents are still there and the caller clears them.
int createNew(const std::string& name, std::size_t length, Object& object, unsigned char*& base,
              std::size_t& mapped, bool* reused);
void close(Object& object, unsigned char* base, std::size_t length);
// Whether name still refers to this very object.
bool nameRefersTo(const std::string& name, const Object& object);
// Whether the object is now shorter than length (another process truncated it).
bool shorterThan(const Object& object, std::size_t length);
// Takes the name away (new attaches no longer find this object); what maps it keeps it.
void removeName(const std::string& name);

bool processAlive(std::int32_t pid);
std::int32_t processId();

long long monotonicNs();
// A monotonic clock that may be a few milliseconds coarse, but cheap.
long long coarseMonotonicNs();
long long realtimeNs();
void sleepNs(long ns);

}  // namespace libsh::os
