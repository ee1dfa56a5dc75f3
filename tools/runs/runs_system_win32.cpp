#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/number_format.h"
#include "tools/runs/runs_system.h"

namespace konsivo::runs {

// The regional settings' sign, as the display's factors take it.
std::string userDecimalSign() { return localeDecimalSeparator(); }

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
