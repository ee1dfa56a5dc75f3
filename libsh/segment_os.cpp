#include "libsh/segment_os.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "libsh/layout.h"
#include "libsh/libsh_plant.h"

namespace libsh::os {

namespace {

long long clockNs(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return (long long)ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

int mapFd(int fd, std::size_t length, Object& object, unsigned char*& base)
{
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        return -1;
    struct stat st = {};
    ::fstat(fd, &st);
    object.handle = fd;
    object.device = std::uint64_t(st.st_dev);
    object.inode = std::uint64_t(st.st_ino);
    base = static_cast<unsigned char*>(p);
    return 0;
}

}  // namespace

int openExisting(const std::string& name, Object& object, unsigned char*& base, std::size_t& length)
{
    int fd = ::shm_open(name.c_str(), O_RDWR, 0);
    if (fd < 0)
        return LIBSH_E_NO_PLANT;
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return LIBSH_E_NO_PLANT;
    }
    // A zero-length object is one whose creator has not sized it yet.
    if (st.st_size == 0) {
        ::close(fd);
        return LIBSH_E_NO_PLANT;
    }
    if (st.st_size < off_t(HeaderSize)) {
        ::close(fd);
        return LIBSH_E_CORRUPT;
    }
    // Never map past the object's end (that would raise SIGBUS) nor more than a table can need.
    length = std::size_t(st.st_size) < MaxSegmentSize ? std::size_t(st.st_size) : MaxSegmentSize;
    if (mapFd(fd, length, object, base) != 0) {
        ::close(fd);
        return LIBSH_E_NO_PLANT;
    }
    return LIBSH_OK;
}

int createNew(const std::string& name, std::size_t length, Object& object, unsigned char*& base,
              std::size_t& mapped, bool* reused)
{
    if (reused)
        *reused = false;
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660);
    if (fd < 0)
        return errno == EEXIST ? LIBSH_E_EXISTS : LIBSH_E_SYSTEM;
    // The umask may have taken bits off the mode given to shm_open.
    if (::fchmod(fd, 0660) != 0 || ::ftruncate(fd, off_t(length)) != 0 ||
        mapFd(fd, length, object, base) != 0) {
        ::close(fd);
        ::shm_unlink(name.c_str());
        return LIBSH_E_SYSTEM;
    }
    mapped = length;
    return LIBSH_OK;
}

void close(Object& object, unsigned char* base, std::size_t length)
{
    if (base)
        ::munmap(base, length);
    if (object.handle >= 0)
        ::close(int(object.handle));
    object = Object{};
}

bool nameRefersTo(const std::string& name, const Object& object)
{
    int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool ours = ::fstat(fd, &st) == 0 && std::uint64_t(st.st_dev) == object.device &&
        std::uint64_t(st.st_ino) == object.inode;
    ::close(fd);
    return ours;
}

bool shorterThan(const Object& object, std::size_t length)
{
    struct stat st = {};
    return object.handle >= 0 && ::fstat(int(object.handle), &st) == 0 &&
        st.st_size < off_t(length);
}

void removeName(const std::string& name) { ::shm_unlink(name.c_str()); }

bool processAlive(std::int32_t pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::int32_t processId() { return std::int32_t(::getpid()); }

long long monotonicNs() { return clockNs(CLOCK_MONOTONIC); }
long long coarseMonotonicNs() { return clockNs(CLOCK_MONOTONIC_COARSE); }
long long realtimeNs() { return clockNs(CLOCK_REALTIME); }

void sleepNs(long ns)
{
    timespec step{0, ns};
    ::nanosleep(&step, nullptr);
}

}  // namespace libsh::os
