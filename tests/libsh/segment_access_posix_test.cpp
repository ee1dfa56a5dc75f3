// Who may open the plant's POSIX shared-memory object.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/libsh/plant_fixture.h"

namespace libshtest {
namespace {

TEST_F(SegmentTest, SegmentIsForOwnerAndGroupOnly)
{
    mode_t old = ::umask(0077);  // a strict umask must not take the group's access away
    createPlant();
    ::umask(old);
    int fd = ::shm_open(segment.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat st = {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

}  // namespace
}  // namespace libshtest
