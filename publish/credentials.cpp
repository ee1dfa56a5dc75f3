#include "publish/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "publish/credentials_text.h"

namespace konsivo {

namespace {

std::string octalMode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 07777));
    return text;
}

class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd)
    {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::variant<Credentials, std::string> readCredentials(const std::string& path)
{
    const std::string name = "credentials file " + path;
    // The checks are made on the open file itself, so the file that is read is the one checked.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return name + ": " + std::strerror(errno);
    struct stat st = {};
    if (::fstat(fd.get(), &st) != 0)
        return name + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return name + " is not a regular file";
    if (st.st_uid != ::geteuid())
        return name + " belongs to user " + std::to_string(st.st_uid) + ", not to user " +
            std::to_string(::geteuid()) + " that the program runs as";
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return name + " is open to others (mode " + octalMode(st.st_mode) +
            "); it must be readable by its owner only (chmod 600)";
    if (st.st_size > static_cast<off_t>(MaxCredentialsFileSize))
        return name + " is too large for a user name and a password";

    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            wipe(text);
            return name + ": " + std::strerror(error);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);

    return credentialsFromText(text, name);
}

}  // namespace konsivo
