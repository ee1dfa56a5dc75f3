#include <windows.h>

#include "publish/publish_config.h"

namespace konsivo {

// The computer's DNS host name (what hostname prints), in UTF-8 as the topic wants it.
std::string localHostName()
{
    wchar_t name[256] = {};
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0)
        return "localhost";
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes <= 0 ||
        WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), utf8.data(), bytes, nullptr,
                            nullptr) != bytes)
        return "localhost";
    return utf8;
}

}  // namespace konsivo
