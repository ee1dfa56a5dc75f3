#include "fuzz/fuzz_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace konsivo::fuzz {

std::string scratchBase()
{
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("KONSIVO_FUZZ_DIR"); dir && *dir)
        return dir;
    if (::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir)
        return dir;
    return "/tmp";
}

namespace {

void removeScratch()
{
    // The error code keeps filesystem errors from being thrown out of an exit handler, which would
    // call std::terminate.
    std::error_code ignored;
    std::filesystem::remove_all(scratchDir(), ignored);
}

}  // namespace

void fail(std::string_view what, std::string_view expected, std::string_view got)
{
    std::fprintf(stderr, "fuzz check failed: %.*s\n", int(what.size()), what.data());
    if (!expected.empty() || !got.empty()) {
        std::string e = printable(expected), g = printable(got);
        std::fprintf(stderr, "  expected: \"%s\"\n  got:      \"%s\"\n", e.c_str(), g.c_str());
    }
    std::fflush(stderr);
    std::abort();
}

const std::string& scratchDir()
{
    // Never destroyed: the exit handler that removes the directory still needs its name.
    static const std::string* dir = [] {
        // mkdtemp overwrites the six X's in place, so this string ends up holding the real name.
        auto* pattern = new std::string(scratchBase() + "/konsivo-fuzz-" +
                                        std::to_string(::getpid()) + "-XXXXXX");
        if (!::mkdtemp(pattern->data())) {
            std::perror("konsivo fuzz: mkdtemp");
            std::exit(2);
        }
        std::atexit(removeScratch);
        return pattern;
    }();
    return *dir;
}

std::string printable(std::string_view bytes)
{
    std::string out;
    // Unsigned, so byte 0xC4 gives \xC4 instead of a sign-extended \xFFFFFFC4.
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace konsivo::fuzz
