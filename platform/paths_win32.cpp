#include "platform/paths.h"

#include <windows.h>

#include <vector>

#include "platform/system_path_win32.h"

namespace konsivo {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The executable's path as the system gives it, and as the program spells it.
struct ExecutableNames {
    std::wstring wide;
    std::string narrow;
};

const ExecutableNames& executableNames()
{
    static const ExecutableNames names = [] {
        ExecutableNames n;
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
            if (length == 0)
                return n;
            if (length < buffer.size()) {
                n.wide.assign(buffer.data(), length);
                break;
            }
            buffer.resize(buffer.size() * 2);
        }
        n.narrow = codePageText(n.wide);
        return n;
    }();
    return names;
}

// The length of the root of an absolute path ("C:\", "\\server\share\"), 0 for a relative one.
std::size_t rootLength(std::string_view path)
{
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]))
        return 3;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // \\server\share
        std::size_t at = 2;
        for (int part = 0; part < 2 && at <= path.size(); ++part) {
            while (at < path.size() && !isSeparator(path[at]))
                ++at;
            if (at < path.size())
                ++at;
        }
        return at;
    }
    return 0;
}

}  // namespace

std::wstring codePageWide(std::string_view text)
{
    if (text.empty())
        return {};
    int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::string codePageText(std::wstring_view text)
{
    if (text.empty())
        return {};
    int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string narrow(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), n, nullptr,
                              nullptr);
    return narrow;
}

std::wstring systemPath(std::string_view path)
{
    const ExecutableNames& exe = executableNames();
    // The program's own folder by the name the system gave, whatever the code page made of it.
    std::string_view folder = directoryPart(exe.narrow);
    if (!folder.empty() && path.size() >= folder.size() &&
        path.substr(0, folder.size()) == folder) {
        std::wstring_view wideFolder(exe.wide);
        std::size_t cut = wideFolder.find_last_of(L"\\/");
        return std::wstring(wideFolder.substr(0, cut + 1)) +
            codePageWide(path.substr(folder.size()));
    }
    return codePageWide(path);
}

std::string utf8FileName(std::string_view path)
{
    const std::wstring wide = systemPath(path);
    if (wide.empty())
        return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string utf8(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr,
                              nullptr);
    return utf8;
}

std::error_code systemError(unsigned long code)
{
    switch (code) {
    case ERROR_SUCCESS: return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_DIRECTORY: return std::make_error_code(std::errc::is_a_directory);
    default: return {int(code), std::system_category()};
    }
}

std::error_code lastSystemError() { return systemError(::GetLastError()); }

std::string executablePath() { return executableNames().narrow; }

char pathSeparator() { return '\\'; }

std::string fullPathName(std::string_view path, std::string_view currentDirectory)
{
    if (path.empty())
        return {};
    std::string joined;
    std::size_t root = rootLength(path);
    if (root != 0) {
        joined = std::string(path);
    } else if (isSeparator(path.front())) {
        // "\x" is on the current drive.
        joined = std::string(currentDirectory.substr(0, rootLength(currentDirectory)));
        joined += path.substr(1);
    } else if (path.size() >= 2 && path[1] == ':') {
        // "C:x" is taken from that drive's root.
        joined = std::string(path.substr(0, 2));
        joined += '\\';
        joined += path.substr(2);
    } else {
        joined = std::string(currentDirectory);
        joined += '\\';
        joined += path;
    }

    root = rootLength(joined);
    std::string result(joined.substr(0, root));
    for (char& c : result)
        if (c == '/')
            c = '\\';
    // Fold the steps: "." vanishes, ".." takes back the step before it (and stays at the root).
    std::vector<std::string_view> steps;
    std::string_view rest = std::string_view(joined).substr(root);
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        std::string_view step = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view{};
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0)
            result += '\\';
        result += steps[i];
    }
    if (!steps.empty() && isSeparator(path.back()))
        result += '\\';
    return result;
}

std::string fullPathName(std::string_view path)
{
    if (path.empty())
        return {};
    if (rootLength(path) != 0)
        return fullPathName(path, "");
    DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring current(n, L'\0');
    DWORD got = n == 0 ? 0 : ::GetCurrentDirectoryW(n, current.data());
    if (got == 0 || got >= n)
        return std::string(path);
    current.resize(got);
    return fullPathName(path, codePageText(current));
}

std::string_view fileNamePart(std::string_view path)
{
    std::size_t at = path.find_last_of("\\/:");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::string_view directoryPart(std::string_view path)
{
    std::size_t at = path.find_last_of("\\/:");
    return at == std::string_view::npos ? std::string_view{} : path.substr(0, at + 1);
}

}  // namespace konsivo
