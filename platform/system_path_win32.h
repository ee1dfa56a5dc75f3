#pragma once
// For the Windows implementations of the platform layer only: the program's paths are 8-bit texts
// in the system's code page, as its files and log hold them; the file calls take UTF-16. A path
// inside the program's own folder is given that folder's UTF-16 name as the system reported it, so
// a folder whose name the code page cannot spell still works.

#include <string>
#include <string_view>
#include <system_error>

namespace konsivo {

// The path in UTF-16 for the Win32 file calls.
std::wstring systemPath(std::string_view path);
// A UTF-16 text in the system's 8-bit code page (a character it lacks becomes "?").
std::string codePageText(std::wstring_view text);
// The code of the thread's last Win32 error as a std::error_code: the common ones as their
// portable conditions (no such file, permission denied, no space, busy), the others as they are.
std::error_code lastSystemError();
std::error_code systemError(unsigned long code);

}  // namespace konsivo
