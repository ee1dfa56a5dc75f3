#pragma once
// The credentials file's text, the same on every system: line 1 the user name, line 2 the
// password (LF or CR LF). For credentials.cpp and its Windows form only.

#include <string>
#include <variant>

#include "publish/credentials.h"

namespace konsivo {

// The two lines of text, which is wiped (as is what is not returned); name is the file's, as
// the refusals begin ("credentials file /etc/konsivo/broker.cred").
std::variant<Credentials, std::string> credentialsFromText(std::string& text,
                                                           const std::string& name);

// Overwritten before the memory goes back, so the password does not linger in freed blocks.
void wipe(std::string& s);

// Two short lines; a larger file is not a credentials file.
inline constexpr std::size_t MaxCredentialsFileSize = 4096;

}  // namespace konsivo
