#pragma once
// The system's texts are bytes in Windows-1252 (the degree sign is 0xB0); Qt shows UTF-16.

#include <string>
#include <string_view>

#include <QString>

namespace konsivo {

QString fromWindows1252(std::string_view text);
// Characters Windows-1252 lacks become "?".
std::string toWindows1252(const QString& text);

// Error texts carry file paths, which are UTF-8 on Linux, beside the system's own 8-bit texts:
// valid UTF-8 is read as UTF-8, anything else as Windows-1252.
QString fromMessageText(std::string_view text);

}  // namespace konsivo
