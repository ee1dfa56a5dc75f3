#include "support/file_size_limit.h"

#include <sys/resource.h>

#include <csignal>

namespace konsivo::test {
namespace {

rlimit previous{};
void (*previousHandler)(int) = nullptr;

}  // namespace

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &previous) != 0)
        return;
    rlimit limit = previous;
    limit.rlim_cur = rlim_t(bytes);
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (set_)
        setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}

std::errc FileSizeLimit::error() { return std::errc::file_too_large; }

}  // namespace konsivo::test
