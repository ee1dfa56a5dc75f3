#pragma once
// Permission checks that mean something when the tests run as root (as they do in CI): the check
// runs in a child process that has handed the test's folder to an ordinary user and taken that
// user's rights, so that read-only files and folders stop it as they would stop the operator.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace konsivo::test {

// nobody/nogroup on Debian.
constexpr uid_t UnprivilegedUser = 65534;
constexpr gid_t UnprivilegedGroup = 65534;

// In a child: gives folder and everything in it to the ordinary user and becomes that user (when
// running as root; otherwise the rights are ordinary already). False when that fails.
inline bool becomeUnprivileged(const std::string& folder)
{
    if (::geteuid() != 0)
        return true;
    if (::lchown(folder.c_str(), UnprivilegedUser, UnprivilegedGroup) != 0)
        return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (::lchown(entry.path().c_str(), UnprivilegedUser, UnprivilegedGroup) != 0)
            return false;
    return !error && ::setgroups(0, nullptr) == 0 && ::setgid(UnprivilegedGroup) == 0 &&
        ::setuid(UnprivilegedUser) == 0;
}

// Runs check with an ordinary user's rights over folder; check returns "" when all is well, or
// what went wrong.
inline ::testing::AssertionResult asUnprivileged(const std::string& folder,
                                                 const std::function<std::string()>& check)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return ::testing::AssertionFailure() << "no pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string message = becomeUnprivileged(folder) ? check() : "cannot drop root's rights";
        ssize_t ignored = ::write(pipeFds[1], message.data(), message.size());
        (void)ignored;
        ::_exit(message.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << (message.empty() ? "the check's process died" : message);
}

}  // namespace konsivo::test
