#pragma once
// The few system calls the suites that run in both editions make of their own, in one place: the
// environment, and taking a segment's name away after a test.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"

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

// The program loads the plant's library from its own folder on Windows: a test that runs the link
// as the program does, for a program in folder, puts the test's own libsh.dll there. On Linux the
// program is linked with libsh.so and nothing is needed.
inline void provideLibshIn(const std::string& folder)
{
#if defined(_WIN32)
    std::error_code ignored;
    std::filesystem::copy_file(std::string(directoryPart(executablePath())) + "libsh.dll",
                               std::filesystem::path(folder) / "libsh.dll",
                               std::filesystem::copy_options::skip_existing, ignored);
#else
    (void)folder;
#endif
}

}  // namespace konsivo::test
