// File operations on Windows: the Unicode file calls under the program's 8-bit paths. A replace is
// as durable and identity-keeping as on Linux: the new contents go to a file beside the target,
// reach the disk (FlushFileBuffers) and take the target's place by ReplaceFileW, so the file keeps
// its attributes, security descriptor and creation time; a new file is moved into place with
// MOVEFILE_WRITE_THROUGH. A file with the read-only attribute is never written. A file that another
// program holds open without sharing makes the call fail (a sharing violation, the ordinary
// Windows fault), and the caller's retries apply as to any other failure.

#include "platform/file_ops.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <filesystem>

#include "platform/paths.h"
#include "platform/system_path_win32.h"

namespace konsivo {
namespace {

class Handle {
public:
    explicit Handle(HANDLE h)
        : h_(h)
    {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // The error of CloseHandle, if any.
    std::error_code close()
    {
        std::error_code error;
        if (valid() && !::CloseHandle(h_))
            error = lastSystemError();
        h_ = INVALID_HANDLE_VALUE;
        return error;
    }

private:
    HANDLE h_;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code writeHandle(HANDLE h, std::string_view data)
{
    while (!data.empty()) {
        DWORD chunk = data.size() > 0x10000000u ? 0x10000000u : DWORD(data.size());
        DWORD written = 0;
        if (!::WriteFile(h, data.data(), chunk, &written, nullptr))
            return lastSystemError();
        if (written == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        data.remove_prefix(written);
    }
    return {};
}

// A name beside target for the new contents, unique within this process and across processes.
std::wstring temporaryBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    std::string name = std::string(directoryPart(target)) + "~" +
        std::string(fileNamePart(target)) + "." + std::to_string(::GetCurrentProcessId()) + "." +
        std::to_string(counter++) + ".tmp";
    return systemPath(name);
}

// Writes content into a new file at temp and makes it durable.
std::error_code writeTemporary(const std::wstring& temp, std::string_view content, DWORD attributes)
{
    Handle h(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastSystemError();
    std::error_code error = writeHandle(h.get(), content);
    if (!error && !::FlushFileBuffers(h.get()))
        error = lastSystemError();
    std::error_code closed = h.close();
    if (!error)
        error = closed;
    if (error)
        ::DeleteFileW(temp.c_str());
    return error;
}

// Rewrites target where it stands (the file has another hard link, which a replace would leave
// with the old contents). The space the new contents need is taken first (the file's allocation,
// its length unchanged), so a full disk fails before a byte changes; then the new bytes go over
// the old ones, the end is set and the file flushed.
std::error_code rewriteInPlace(HANDLE h, std::string_view content)
{
    // Only when the file grows: an allocation below the file's length would cut it. Only a lack of
    // space stops the write here: a file system that cannot reserve space is written all the same.
    LARGE_INTEGER length{};
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = LONGLONG(content.size());
    if (::GetFileSizeEx(h, &length) && allocation.AllocationSize.QuadPart > length.QuadPart &&
        !::SetFileInformationByHandle(h, FileAllocationInfo, &allocation, sizeof allocation)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
            return systemError(error);
    }
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN))
        return lastSystemError();
    if (std::error_code error = writeHandle(h, content))
        return error;
    if (!::SetEndOfFile(h) || !::FlushFileBuffers(h))
        return lastSystemError();
    return {};
}

}  // namespace

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        unsigned chunk = data.size() > 0x10000000u ? 0x10000000u : unsigned(data.size());
        int n = ::_write(fd, data.data(), chunk);
        if (n <= 0)
            return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

std::error_code readFileContents(const std::string& path, std::string& content)
{
    Handle h(::CreateFileW(systemPath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastSystemError();
    std::string result;
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr))
            return lastSystemError();
        if (n == 0)
            break;
        result.append(buffer, n);
    }
    content = std::move(result);
    return {};
}

bool readWholeFile(const std::string& path, std::string& content)
{
    return !readFileContents(path, content);
}

std::error_code replaceFileContents(const std::string& path, std::string_view content)
{
    if (path.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    const std::wstring target = systemPath(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        std::error_code error = lastSystemError();
        if (error != std::errc::no_such_file_or_directory)
            return error;
        // A new file, made whole beside its place and moved into it.
        const std::wstring temp = temporaryBeside(path);
        if (std::error_code written = writeTemporary(temp, content, 0))
            return written;
        if (!::MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = lastSystemError();
            ::DeleteFileW(temp.c_str());
            return error;
        }
        return {};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return std::make_error_code(std::errc::is_a_directory);
    // A read-only file is not to be changed, though its folder would let a replace take it.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return std::make_error_code(std::errc::permission_denied);

    {
        // Another name linked to the file would keep the old contents after a replace.
        Handle h(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.valid())
            return lastSystemError();
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(h.get(), &info) && info.nNumberOfLinks > 1) {
            std::error_code error = rewriteInPlace(h.get(), content);
            std::error_code closed = h.close();
            return error ? error : closed;
        }
    }

    const std::wstring temp = temporaryBeside(path);
    // The replacement is made with the file's attributes as well, for a system whose replace
    // would not carry them over.
    const DWORD kept = attributes &
        (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (std::error_code written = writeTemporary(temp, content, kept))
        return written;
    if (!::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr)) {
        std::error_code error = lastSystemError();
        ::DeleteFileW(temp.c_str());
        return error;
    }
    return {};
}

bool copyFileOver(const std::string& source, const std::string& target)
{
    if (target.empty())
        return false;
    {
        // Copying a file onto itself would leave nothing to copy once the source is deleted.
        Handle from(::CreateFileW(systemPath(source).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        Handle to(::CreateFileW(systemPath(target).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION a{}, b{};
        if (from.valid() && to.valid() && ::GetFileInformationByHandle(from.get(), &a) &&
            ::GetFileInformationByHandle(to.get(), &b) &&
            a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
            a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow)
            return false;
    }
    std::string content;
    if (!readWholeFile(source, content))
        return false;
    return !replaceFileContents(target, content);
}

std::error_code createFileWith(const std::string& path, std::string_view content)
{
    Handle h(::CreateFileW(systemPath(path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastSystemError();
    std::error_code error = writeHandle(h.get(), content);
    std::error_code closed = h.close();
    return error ? error : closed;
}

std::error_code appendWhole(const std::string& path, std::string_view data)
{
    Handle h(::CreateFileW(systemPath(path).c_str(), FILE_APPEND_DATA | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastSystemError();
    LARGE_INTEGER before{};
    std::error_code error;
    if (!::GetFileSizeEx(h.get(), &before)) {
        error = lastSystemError();
    } else {
        LARGE_INTEGER zero{};
        ::SetFilePointerEx(h.get(), zero, nullptr, FILE_END);
        error = writeHandle(h.get(), data);
        if (error) {
            ::SetFilePointerEx(h.get(), before, nullptr, FILE_BEGIN);
            ::SetEndOfFile(h.get());
        }
    }
    std::error_code closed = h.close();
    return error ? error : closed;
}

std::error_code deleteFile(const std::string& path)
{
    if (!::DeleteFileW(systemPath(path).c_str()))
        return lastSystemError();
    return {};
}

bool createDirectories(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(systemPath(path)), ignored);
    return isDirectory(path);
}

bool isRegularFile(const std::string& path)
{
    DWORD a = ::GetFileAttributesW(systemPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    // The volume's serial number and the file's index are what a device and an inode are.
    HANDLE h = ::CreateFileW(systemPath(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    if (!known)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::error_code renameFile(const std::string& from, const std::string& to)
{
    if (!::MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), 0))
        return lastSystemError();
    return {};
}

bool isDirectory(const std::string& path)
{
    DWORD a = ::GetFileAttributesW(systemPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace konsivo
