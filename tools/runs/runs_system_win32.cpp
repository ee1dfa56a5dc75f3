#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/number_format.h"
#include "tools/runs/runs_system.h"

namespace konsivo::runs {

// The regional settings' sign, as the display's factors take it.
std::string userDecimalSign() { return localeDecimalSeparator(); }

std::string argumentText(const std::string& argument)
{
    if (argument.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(CP_ACP, 0, argument.data(), int(argument.size()), nullptr, 0);
    std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, argument.data(), int(argument.size()), wide.data(), n);
    const int m = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string utf8(std::size_t(m > 0 ? m : 0), '\0');
    if (m > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), m, nullptr,
                              nullptr);
    return utf8;
}

void prepareOutput()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The console's own code page comes back when the command ends.
    static const UINT before = ::GetConsoleOutputCP();
    if (before != 0 && before != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        std::atexit([] { ::SetConsoleOutputCP(before); });
}

}  // namespace konsivo::runs
