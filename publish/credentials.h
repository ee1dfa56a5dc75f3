#pragma once
// The broker's user name and password, from a file of their own: line 1 the user name, line 2 the
// password (LF or CR LF). The file must be a regular file that belongs to the user the program
// runs as and that nobody else may read or write (mode 600 or 400); a file that others could read
// may have shown the password already, one that others could write may name another account.
// Either way the program does not connect. No text made here ever holds the password.

#include <string>
#include <variant>

namespace konsivo {

struct Credentials {
    std::string user;
    std::string password;
};

// The credentials, or the reason the file is refused (for the log: the file's name, its mode or
// owner, never its contents).
std::variant<Credentials, std::string> readCredentials(const std::string& path);

}  // namespace konsivo
