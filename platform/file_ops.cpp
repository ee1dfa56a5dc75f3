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
    struct stat st = {};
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

namespace {

// Why a file counts as read-only, or an empty error_code: its mode grants write to nobody, as a
// read-only attribute would say, or this process may not write it. Root passes access() whatever
// the mode bits, so the bits decide for root too.
std::error_code readOnlyReason(const std::string& target, const struct stat& st)
{
    if ((st.st_mode & 0222) == 0)
        return std::make_error_code(std::errc::permission_denied);
    if (::access(target.c_str(), W_OK) != 0)
        return lastError();
    return {};
}

// Rewrites target where it stands, keeping its inode and with it its owner, group, mode and every
// hard link. The space the new content needs is reserved first, so a full disk fails before a byte
// changes; the content is then written over the old one before the file is cut to length, so a
// reader never finds it empty, though one that reads during the write may see old and new bytes
// mixed.
std::error_code rewriteInPlace(const std::string& target, std::string_view content)
{
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    std::error_code error;
    // Only a lack of space stops the write here: a file system that cannot reserve space is
    // written all the same.
    if (!content.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        error = lastError();
    if (!error &&
        (!writeAll(fd, content) || ::ftruncate(fd, static_cast<off_t>(content.size())) != 0 ||
         ::fsync(fd) != 0))
        error = lastError();
    if (::close(fd) != 0 && !error)
        error = lastError();
    return error;
}

// Gives the new file the old one's owner and group; false when this process may not (an ordinary
// user can give a file neither another owner nor a group it is not in).
bool takeOwnerAndGroup(int fd, const struct stat& old)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_uid == old.st_uid && st.st_gid == old.st_gid)
        return true;
    return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// A mkstemp template for a hidden temporary file beside target.
std::vector<char> temporaryName(const std::string& target)
{
    std::string temp =
        std::string(directoryPart(target)) + "." + std::string(fileNamePart(target)) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    return name;
}

// Gives the temporary file fd (named name) its mode and content, makes it durable and renames it
// over target; the temporary file goes again on any fault. Closes fd.
std::error_code renameIntoPlace(int fd, const std::vector<char>& name, mode_t mode,
                                std::string_view content, const std::string& target)
{
    std::error_code error;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, content) || ::fsync(fd) != 0)
        error = lastError();
    if (::close(fd) != 0 && !error)
        error = lastError();
    if (!error && ::rename(name.data(), target.c_str()) != 0)
        error = lastError();
    if (error)
        ::unlink(name.data());
    return error;
}

// Replaces an existing file by a new one renamed over it, so that a reader sees the old file or
// the new one, and gives the new one the old one's owner, group and mode. Where the new file could
// not be what the old one was (another name links to it, or this process may not give it the old
// owner or group), or the directory takes no new files, the file is rewritten in place instead.
std::error_code replaceExisting(const std::string& target, const struct stat& old,
                                std::string_view content)
{
    // A rename would leave the other names of the file with the old contents.
    if (old.st_nlink > 1)
        return rewriteInPlace(target, content);

    std::vector<char> name = temporaryName(target);
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        // A directory that takes no new files still lets a writable file in it be written.
        if (errno == EACCES || errno == EPERM)
            return rewriteInPlace(target, content);
        return lastError();
    }
    if (!takeOwnerAndGroup(fd, old)) {
        ::close(fd);
        ::unlink(name.data());
        return rewriteInPlace(target, content);
    }
    // After the owner: changing the owner clears the set-user-ID and set-group-ID bits.
    return renameIntoPlace(fd, name, old.st_mode & 07777, content, target);
}

// A new file, 0666 less the umask, made whole beside target and renamed into place.
std::error_code createNew(const std::string& target, std::string_view content)
{
    std::vector<char> name = temporaryName(target);
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return lastError();
    return renameIntoPlace(fd, name, modeForNewFile(), content, target);
}

}  // namespace

std::error_code replaceFileContents(const std::string& path, std::string_view content)
{
    if (path.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    const std::string target = resolveLinkTarget(path);

    struct stat st = {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return lastError();
        return createNew(target, content);
    }
    if (S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    // A read-only file is not to be changed, though its directory would let a rename replace it.
    if (std::error_code error = readOnlyReason(target, st))
        return error;
    return replaceExisting(target, st, content);
}

bool copyFileOver(const std::string& source, const std::string& target)
{
    if (target.empty())
        return false;
    struct stat from = {};
    struct stat to = {};
    const bool same = ::stat(source.c_str(), &from) == 0 && ::stat(target.c_str(), &to) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino;
    // Copying a file onto itself would leave nothing to copy once the source is deleted.
    if (same)
        return false;
    std::string content;
    if (!readWholeFile(source, content))
        return false;
    return !replaceFileContents(target, content);
}

std::error_code createFileWith(const std::string& path, std::string_view content)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return lastError();
    std::error_code error;
    if (!writeAll(fd, content))
        error = lastError();
    if (::close(fd) != 0 && !error)
        error = lastError();
    return error;
}

std::error_code appendWhole(const std::string& path, std::string_view data)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    std::error_code error;
    struct stat before = {};
    if (::fstat(fd, &before) != 0) {
        error = lastError();
    } else if (!writeAll(fd, data)) {
        error = lastError();
        (void)::ftruncate(fd, before.st_size);
    }
    if (::close(fd) != 0 && !error)
        error = lastError();
    return error;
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
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

std::error_code renameFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

bool isDirectory(const std::string& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace konsivo
