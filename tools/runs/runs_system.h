#pragma once
// What konsivo-runs takes from the system it runs on: runs_system.cpp on Linux,
// runs_system_win32.cpp on Windows.

#include <string>

namespace konsivo::runs {

// The user's decimal sign, "," or "." (or another where the locale has one): on Linux the sign of
// the locale the environment names (LC_ALL, LC_NUMERIC, LANG), whether or not the C library has
// it installed; on Windows the regional settings'.
std::string userDecimalSign();

// A text argument (--recipe, --order) as UTF-8, the form of the history's texts: on Windows every
// argument comes in the system's code page (a character it lacks has become "?" there), on Linux
// it is taken as it is.
std::string argumentText(const std::string& argument);

// Makes standard output take the bytes as they are written: on Windows no LF becomes CR LF (the
// sheet's CR LF would become CR CR LF), and a console shows UTF-8. Nothing to do on Linux.
void prepareOutput();

}  // namespace konsivo::runs
