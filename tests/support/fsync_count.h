#pragma once
// How often the process waits for the disk: linked into a test program, this file's fsync stands
// in for the C library's for the whole process, notes which file each call reached, and then makes
// the call. A handler's writes are counted where they meet the system, whichever way the file
// layer makes them.

#include <string>

namespace konsivo::test {

class FsyncCount {
public:
    // Counts from now on the fsyncs of regular files that lie directly in dir (a file replaced by
    // a rename is synced under its temporary name beside it).
    explicit FsyncCount(const std::string& dir);

    int count() const;

private:
    std::string dir_;
    std::size_t first_ = 0;
};

}  // namespace konsivo::test
