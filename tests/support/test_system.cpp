#include "support/test_system.h"

#include <stdlib.h>
#include <sys/mman.h>

namespace konsivo::test {

void setEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

void removeSegmentName(const std::string& segment) { ::shm_unlink(segment.c_str()); }

void provideLibshIn(const std::string&) {}

std::errc folderThroughAFile() { return std::errc::not_a_directory; }

}  // namespace konsivo::test
