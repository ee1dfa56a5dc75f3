#pragma once
// The few system calls the suites that run in both editions make of their own, in one place:
// test_system.cpp on Linux, test_system_win32.cpp on Windows.

#include <string>
#include <system_error>

namespace konsivo::test {

void setEnv(const char* name, const std::string& value);

// Takes a segment's name away after a test (a named file mapping goes with its last handle on
// Windows: a mapping the test forged is let go).
void removeSegmentName(const std::string& segment);

// The program loads the plant's library from its own folder on Windows: a test that runs the link
// as the program does, for a program in folder, puts the test's own libsh.dll there. On Linux the
// program is linked with libsh.so and nothing is needed.
void provideLibshIn(const std::string& folder);

// What the system answers when a path goes through a file as if it were a folder
// ("data/runs/" with data a file): ENOTDIR on Linux, ERROR_PATH_NOT_FOUND on Windows.
std::errc folderThroughAFile();

}  // namespace konsivo::test
