#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/paths.h"

namespace konsivo {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// The file that a write to path really replaces: the target of a symbolic link, so that the link
// itself survives.
std::string resolveLinkTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;  // a dangling link: let the rename replace it
    std::string result(real);
    std::free(real);
    return result;
}

mode_t modeForNewFile()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::error_code readFileContents(const std::string& path, std::string& content)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    std::string result;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::error_code error = lastError();
            ::close(fd);
            return error;
        }
        if (n == 0)
            break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    content = std::move(result);
    return {};
}

bool readWholeFile(const std::string& path, std::string& content)
{
    return !readFileContents(path, content);
}

// Rewrites target where it stands: for a file that may be written in a directory that may not
// (no temporary file can be made beside it). The content is written over the old one before the
// file is cut to length, so a reader never finds it empty.
std::error_code rewriteInPlace(const std::string& target, std::string_view content)
{
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    std::error_code error;
    if (!writeAll(fd, content) || ::ftruncate(fd, static_cast<off_t>(content.size())) != 0 ||
        ::fsync(fd) != 0)
        error = lastError();
    if (::close(fd) != 0 && !error)
        error = lastError();
    return error;
}

std::error_code replaceFileContents(const std::string& path, std::string_view content)
{
    if (path.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    const std::string target = resolveLinkTarget(path);

    struct stat st {};
    mode_t mode = modeForNewFile();
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return std::make_error_code(std::errc::is_a_directory);
        // A read-only file is not to be changed, though its directory would let a rename replace it.
        if (::access(target.c_str(), W_OK) != 0)
            return lastError();
        mode = st.st_mode & 07777;
    }

    std::string temp = std::string(directoryPart(target)) + "." +
                       std::string(fileNamePart(target)) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        if (exists && (errno == EACCES || errno == EPERM))
            return rewriteInPlace(target, content);
        return lastError();
    }
    std::error_code error;
    if (!writeAll(fd, content) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        error = lastError();
    if (::close(fd) != 0 && !error)
        error = lastError();
    if (!error && ::rename(name.data(), target.c_str()) != 0)
        error = lastError();
    if (error)
        ::unlink(name.data());
    return error;
}

bool copyFileOver(const std::string& source, const std::string& target)
{
    if (target.empty())
        return false;
    std::string content;
    if (!readWholeFile(source, content))
        return false;
    return !replaceFileContents(target, content);
}

std::error_code deleteFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return lastError();
    return {};
}

bool createDirectories(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return isDirectory(path);
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace konsivo
