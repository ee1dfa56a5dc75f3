#include "support/test_system.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/paths.h"
#include "support/segment_object.h"

namespace konsivo::test {

void setEnv(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }

void removeSegmentName(const std::string& segment) { releaseForgedSegment(segment); }

void provideLibshIn(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::copy_file(std::string(directoryPart(executablePath())) + "libsh.dll",
                               std::filesystem::path(folder) / "libsh.dll",
                               std::filesystem::copy_options::skip_existing, ignored);
}

std::errc folderThroughAFile() { return std::errc::no_such_file_or_directory; }

}  // namespace konsivo::test
