#pragma once
// The few system calls the suites that run in both editions make of their own, in one place: the
// environment, and taking a segment's name away after a test.

#include <stdlib.h>

#include <string>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace konsivo::test {

inline void setEnv(const char* name, const std::string& value)
{
#if defined(_WIN32)
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

// A named file mapping goes with its last handle on Windows: nothing to remove there.
inline void removeSegmentName(const std::string& segment)
{
#if defined(_WIN32)
    (void)segment;
#else
    ::shm_unlink(segment.c_str());
#endif
}

}  // namespace konsivo::test
