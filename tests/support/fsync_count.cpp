#include "support/fsync_count.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <mutex>
#include <vector>

namespace konsivo::test {
namespace {

std::mutex& logLock()
{
    static std::mutex lock;
    return lock;
}

// The folder of each regular file synced, in order; never shrinks, so counters only remember
// where they began.
std::vector<std::string>& syncedFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

void noteSync(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    std::lock_guard<std::mutex> hold(logLock());
    syncedFolders().push_back(error ? std::string() : file.parent_path().string());
}

std::size_t syncedCount()
{
    std::lock_guard<std::mutex> hold(logLock());
    return syncedFolders().size();
}

}  // namespace

// Made canonical because the paths read from /proc/self/fd are already resolved; a folder named
// through a symlink would never match them.
FsyncCount::FsyncCount(const std::string& dir)
    : dir_(std::filesystem::weakly_canonical(dir).string()),
      first_(syncedCount())
{}

int FsyncCount::count() const
{
    std::lock_guard<std::mutex> hold(logLock());
    int n = 0;
    const std::vector<std::string>& folders = syncedFolders();
    for (std::size_t i = first_; i < folders.size(); ++i)
        n += folders[i] == dir_ ? 1 : 0;
    return n;
}

}  // namespace konsivo::test

extern "C" int fsync(int fd)
{
    // noteSync makes system calls of its own, which may change errno; the caller must see just
    // what the real fsync leaves.
    const int saved = errno;
    konsivo::test::noteSync(fd);
    errno = saved;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
