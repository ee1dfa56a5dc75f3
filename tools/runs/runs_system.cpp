#include "tools/runs/runs_system.h"

#include <QLocale>

namespace konsivo::runs {

// Qt's locale data for the name the environment gives, which needs no locale of the C library
// installed (a German office's LANG=de_DE.UTF-8 on a system without it still gets its comma).
std::string userDecimalSign() { return QLocale::system().decimalPoint().toStdString(); }

std::string argumentText(const std::string& argument) { return argument; }

void prepareOutput() {}

}  // namespace konsivo::runs
