#pragma once
// A shared-memory segment name that no other test uses, in this process or in another test
// program running beside it; no plant serves it unless the test makes one. One counter for the
// whole process, so that two fixtures never hand out the same name.

#include <unistd.h>

#include <atomic>
#include <string>

namespace konsivo::test {

inline std::string uniqueSegment()
{
    static std::atomic<int> counter{0};
    return "/konsivo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace konsivo::test
