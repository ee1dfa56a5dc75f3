#include "publish/credentials_text.h"

namespace konsivo {

namespace {

// The next line without its LF and a CR before it; false when there is none.
bool nextLine(const std::string& text, std::size_t& at, std::string& line)
{
    if (at >= text.size())
        return false;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    line.assign(text, at, end - at);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    at = end + 1;
    return true;
}

}  // namespace

void wipe(std::string& s)
{
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

std::variant<Credentials, std::string> credentialsFromText(std::string& text,
                                                           const std::string& name)
{
    Credentials credentials;
    std::size_t at = 0;
    const bool hasUser = nextLine(text, at, credentials.user);
    const bool hasPassword = nextLine(text, at, credentials.password);
    wipe(text);
    if (!hasUser || credentials.user.empty()) {
        wipe(credentials.password);
        return name + " holds no user name on its first line";
    }
    if (!hasPassword || credentials.password.empty())
        return name + " holds no password on its second line";
    return credentials;
}

}  // namespace konsivo
