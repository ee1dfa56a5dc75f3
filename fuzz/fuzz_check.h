#pragma once
// What the fuzz targets share: the libFuzzer entry point, a check that stops the run with a
// message (the fuzzer then keeps the input that broke it), and a scratch directory of the
// process's own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace konsivo::fuzz {

// Prints what was expected and what came, then aborts: a broken invariant is a finding, exactly
// like a crash.
[[noreturn]] void fail(std::string_view what, std::string_view expected, std::string_view got);

inline void check(bool ok, std::string_view what, std::string_view expected = {},
                  std::string_view got = {})
{
    if (!ok)
        fail(what, expected, got);
}

// A directory for this process's files, made on first use and removed at exit. It lies on
// KONSIVO_FUZZ_DIR when that is set, else on /dev/shm when it can be written (every INI write
// reaches the disk with fsync, which costs little on a tmpfs), else on TMPDIR or /tmp.
const std::string& scratchDir();

// Where scratchDir() is made: process PID's is a directory named konsivo-fuzz-PID-XXXXXX there.
std::string scratchBase();

// Bytes as C-escaped text for the messages.
std::string printable(std::string_view bytes);

}  // namespace konsivo::fuzz
