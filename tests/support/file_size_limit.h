#pragma once
// Writes beyond the given size fail while it lives, as on a full disk; this holds for root (or an
// administrator) as well, whom permission bits and attributes do not stop. One at a time, for the
// whole process. On Linux the file size limit of the process (writes fail with EFBIG); on Windows
// the program's writes through WriteFile and SetEndOfFile, which fail with ERROR_DISK_FULL past
// that size (file_size_limit_win32.cpp).

#include <cstdint>
#include <system_error>

namespace konsivo::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the system refused the limit.
    bool set() const { return set_; }
    // What a write past the limit fails with: EFBIG on Linux, a full disk on Windows.
    static std::errc error();

private:
    bool set_ = false;
};

}  // namespace konsivo::test
