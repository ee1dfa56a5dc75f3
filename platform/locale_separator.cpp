#include <clocale>

#include "platform/number_format.h"

namespace konsivo {

std::string localeDecimalSeparator()
{
    const std::lconv* conv = std::localeconv();
    if (conv != nullptr && conv->decimal_point != nullptr &&
        std::string_view(conv->decimal_point) == ",")
        return ",";
    return ".";
}

}  // namespace konsivo
