#pragma once
// For the program's Windows code alone: the program's paths and texts are 8-bit texts in the
// system's code page, as its files and log hold them; the system's calls take UTF-16. A path inside
// the program's own folder is given that folder's UTF-16 name as the system reported it, so a
// folder whose name the code page cannot spell still works.

#include <string>
#include <string_view>
#include <system_error>

namespace konsivo {

// The path in UTF-16 for the Win32 file calls.
std::wstring systemPath(std::string_view path);
// A UTF-16 text in the system's 8-bit code page (a character it lacks becomes "?"), and an 8-bit
// text of the code page in UTF-16.
std::string codePageText(std::wstring_view text);
std::wstring codePageWide(std::string_view text);
// The code of the thread's last Win32 error as a std::error_code: the common ones as their
// portable conditions (no such file, permission denied, no space, busy), the others as they are.
std::error_code lastSystemError();
std::error_code systemError(unsigned long code);

}  // namespace konsivo
