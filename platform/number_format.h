#pragma once
// Reals as the configuration files hold them: the run-time library's general number format
// (what the correction factors are written as) and its reading of a real number.

#include <string>
#include <string_view>

namespace konsivo {

// The general format: at most 15 significant digits, fixed notation unless the value has more than
// 15 integer digits or is below 0.0001 in magnitude, no trailing zeros and no bare separator,
// scientific notation written as 1E100 or 4.42615029219009E-5. decimalSeparator stands between the
// integer and the fraction digits. NaN and the infinities give "NAN", "INF" and "-INF".
std::string formatFloatGeneral(double value, std::string_view decimalSeparator = ".");

// Optional leading blanks, an optional sign, digits, an optional "." and fraction digits (at least
// one digit in all), an optional "E" or "e" with an optional sign and at least one digit, and
// nothing after it. "." is the decimal point whatever the locale. False, with out untouched, for
// any other text (an empty one included) and for a value beyond the range of a double; a value too
// small for a double reads as 0.
bool parseDecimalReal(std::string_view text, double& out);

// The decimal separator of the C library's LC_NUMERIC locale: "," or "."; any other separator
// gives ".", because a factor written with it could not be read back.
std::string localeDecimalSeparator();

}  // namespace konsivo
