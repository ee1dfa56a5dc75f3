#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace konsivo {

std::string executablePath()
{
    // The link's length is not known in advance and may exceed PATH_MAX on some file systems:
    // grow the buffer until the answer fits.
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string fullPathName(std::string_view path, std::string_view currentDirectory)
{
    if (path.empty())
        return {};
    std::string joined;
    if (path.front() != '/') {
        joined.assign(currentDirectory);
        joined += '/';
    }
    joined += path;

    // Fold the steps: "." vanishes, ".." takes back the step before it (and stays at the root).
    std::vector<std::string_view> steps;
    std::string_view rest = joined;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view step = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }

    if (steps.empty())
        return "/";
    std::string result;
    for (std::string_view step : steps) {
        result += '/';
        result += step;
    }
    // A path that names a directory by its trailing separator keeps it ("data/" stays a folder).
    if (path.back() == '/')
        result += '/';
    return result;
}

std::string fullPathName(std::string_view path)
{
    if (path.empty())
        return {};
    if (path.front() == '/')
        return fullPathName(path, "/");
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // An empty name would stand for no file at all; the path as given at least names the one
        // that was configured.
        if (errno != ERANGE)
            return std::string(path);
        buffer.resize(buffer.size() * 2);
    }
    return fullPathName(path, buffer.data());
}

std::string utf8FileName(std::string_view path) { return std::string(path); }

char pathSeparator() { return '/'; }

std::string_view fileNamePart(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view directoryPart(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

}  // namespace konsivo
