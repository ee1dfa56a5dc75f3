#include <windows.h>

#include "platform/number_format.h"

namespace konsivo {

// The user's own decimal separator, as the regional settings give it.
std::string localeDecimalSeparator()
{
    wchar_t separator[8] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 0 &&
        std::wstring_view(separator) == L",")
        return ",";
    return ".";
}

}  // namespace konsivo
