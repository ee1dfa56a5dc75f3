// Runs a fuzz target over files without libFuzzer: every file named, and every file in every
// directory named, in name order. Built with the ordinary compiler and sanitizers, it makes a fuzz
// target's corpus a regression test. An empty run is a failure, so a missing corpus cannot pass.
//
// The inputs run in a child process. An input that breaks a check or a sanitizer ends it at once
// (abort, no exit handlers), which would leave behind the shared-memory object the segment target
// names after its process (/konsivo-fuzz-PID) and the scratch directory of the child
// (konsivo-fuzz-PID-XXXXXX); the driver removes both once the child has ended, and ends with the
// child's code (128 + the signal when it was killed).

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace fs = std::filesystem;

namespace {

bool replay(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "running %s (%zu bytes)\n", file.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

// The scratch directory the child made, if its exit handlers did not remove it.
void removeChildScratch(pid_t child)
{
    const std::string prefix = "konsivo-fuzz-" + std::to_string(child) + "-";
    std::error_code error;
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(konsivo::fuzz::scratchBase(), error))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            left.push_back(e.path());
    for (const fs::path& p : left)
        fs::remove_all(p, error);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::printf(
            "usage: %s FILE_OR_DIRECTORY...\n"
            "Feeds every file (and every file in each directory) to the fuzz target once.\n",
            argv[0]);
        return argc < 2 ? 2 : 0;
    }
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        fs::path p(argv[i]);
        std::error_code error;
        if (fs::is_directory(p, error)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        for (const fs::path& f : files)
            if (!replay(f))
                std::exit(1);
        std::printf("%zu inputs, no finding\n", files.size());
        std::exit(0);  // with the exit handlers: they remove the targets' scratch files
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    ::shm_unlink(("/konsivo-fuzz-" + std::to_string(child)).c_str());
    removeChildScratch(child);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "the target ended by signal %d\n", WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
