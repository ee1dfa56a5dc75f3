#include "support/segment_object.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace konsivo::test {

bool forgeSegmentObject(const std::string& name, const SegmentBytes& bytes, std::size_t size)
{
    ::shm_unlink(name.c_str());
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, off_t(size)) == 0;
    std::size_t n = std::min(size, bytes.size());
    if (ok && n > 0) {
        void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ok = p != MAP_FAILED;
        if (ok) {
            std::memcpy(p, bytes.data(), n);
            ::munmap(p, n);
        }
    }
    ::close(fd);
    return ok;
}

void releaseForgedSegment(const std::string&) {}

SegmentBytes segmentObjectBytes(const std::string& name)
{
    int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return {};
    struct stat st = {};
    SegmentBytes b;
    if (::fstat(fd, &st) == 0) {
        b.resize(std::size_t(st.st_size));
        if (::pread(fd, b.data(), b.size(), 0) != ssize_t(b.size()))
            b.clear();
    }
    ::close(fd);
    return b;
}

std::size_t plantObjectSize(std::size_t tableBytes) { return tableBytes; }

SegmentObjectView::SegmentObjectView(const std::string& name, std::size_t size)
{
    int fd = ::shm_open(name.c_str(), O_RDWR, 0);
    if (fd < 0)
        return;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED)
        return;
    data_ = static_cast<unsigned char*>(p);
    size_ = size;
}

SegmentObjectView::~SegmentObjectView()
{
    if (data_)
        ::munmap(data_, size_);
}

std::int32_t thisProcessId() { return std::int32_t(::getpid()); }

}  // namespace konsivo::test
