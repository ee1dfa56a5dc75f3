#pragma once
// A fresh directory under the system's temp folder for one test (or under a folder of the
// caller's choice, for a benchmark that must write to a real disk), removed with everything in it
// at the end; unique per process and per instance, so tests can run side by side.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace konsivo::test {

class TempDir {
public:
    TempDir()
        : TempDir(std::filesystem::temp_directory_path(), "konsivo-test-")
    {}
    TempDir(const std::filesystem::path& parent, const std::string& prefix)
    {
        static std::atomic<int> counter{0};
        path_ = (parent / (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                    .string();
        removeTree(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { removeTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    // Removes everything under path, a file a test made read-only too (Windows removes no file with
    // that attribute); a symbolic link is removed, never followed.
    static void removeTree(const std::string& path)
    {
        std::error_code ignored;
        for (std::filesystem::recursive_directory_iterator it(path, ignored), end;
             !ignored && it != end; it.increment(ignored))
            if (!it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add, ignored);
        ignored.clear();
        std::filesystem::remove_all(path, ignored);
    }

    std::string path_;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fails the test when the file cannot be written whole: a fixture that did not come about would
// make every check after it meaningless.
inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace konsivo::test
