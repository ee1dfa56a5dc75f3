#include "platform/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace konsivo {

namespace {

constexpr int SignificantDigits = 15;
// Fixed notation holds while the decimal exponent E (value = 0.d1d2... x 10^E) lies in this range.
constexpr int LowestFixedExponent = -3;
constexpr int HighestFixedExponent = SignificantDigits;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatFloatGeneral(double value, std::string_view decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Catches -0.0 too, which compares equal to 0.0, so no "-0" is written.
    if (value == 0.0)
        return "0";

    // d.dddddddddddddde[+-]x: the value rounded to 15 significant digits, locale-independent.
    char buf[64];
    // The exponent is taken from the rounded text, because rounding can carry into a new digit:
    // 999999999999999.9 becomes 1.00000000000000e+15 and so ends up as 1E15.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, SignificantDigits - 1);
    if (ec != std::errc())
        return "0";  // cannot happen with this buffer size
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (isDigit(c))
            digits += c;
    const int tenExponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    // Moves the point in front of the first digit: 1234.5 has digits 12345 and tenExponent 3, so
    // exponent is 4, the number of integer digits.
    const int exponent = tenExponent + 1;
    const int count = static_cast<int>(digits.size());
    if (exponent > HighestFixedExponent || exponent < LowestFixedExponent) {
        out += digits[0];
        if (count > 1) {
            out += decimalSeparator;
            out += digits.substr(1);
        }
        out += 'E';
        if (tenExponent < 0)
            out += '-';
        out += std::to_string(std::abs(tenExponent));
        return out;
    }
    // 0.05 has digits 5 and exponent -1, so one zero goes between the separator and the digits.
    if (exponent <= 0) {
        out += '0';
        out += decimalSeparator;
        out.append(static_cast<std::size_t>(-exponent), '0');
        out += digits;
        return out;
    }
    // No digits are left for a fraction: 1500 has digits 15 and exponent 4, so two zeros fill it
    // up and no separator follows.
    if (count <= exponent) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent - count), '0');
        return out;
    }
    out += digits.substr(0, static_cast<std::size_t>(exponent));
    out += decimalSeparator;
    out += digits.substr(static_cast<std::size_t>(exponent));
    return out;
}

bool parseDecimalReal(std::string_view text, double& out)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Moves the shared i past a run of digits. from is a copy taken before the move, so callers
    // pass i itself and get the digits just passed.
    auto digitsFrom = [&](std::size_t from) {
        while (i < n && isDigit(text[i]))
            ++i;
        return text.substr(from, i - from);
    };
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::string_view whole = digitsFrom(i);
    std::string_view fraction;
    if (i < n && text[i] == '.') {
        ++i;
        fraction = digitsFrom(i);
    }
    if (whole.empty() && fraction.empty())
        return false;
    bool negativeExponent = false;
    std::string_view exponent;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        exponent = digitsFrom(i);
        if (exponent.empty())
            return false;
    }
    if (i != n)
        return false;

    // from_chars takes neither blanks nor a "+", so the number is rebuilt for it.
    std::string number(whole.empty() ? "0" : whole);
    if (!fraction.empty()) {
        number += '.';
        number += fraction;
    }
    if (!exponent.empty()) {
        number += negativeExponent ? "e-" : "e";
        number += exponent;
    }
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large is no number a double holds; too small is as good as 0. The magnitude's
        // decimal exponent tells them apart: the first significant digit's place plus the
        // exponent (saturated, it only has to get the sign right).
        const std::string mantissa = std::string(whole) + std::string(fraction);
        const std::size_t first = mantissa.find_first_not_of('0');
        // 1e400 gives place 1 + 400 = 401 and is refused; 0.001e-400 gives 1 - 3 - 400 = -402 and
        // reads as 0. first is a valid index, since a mantissa of zeros alone is never out of
        // range.
        long place = static_cast<long>(whole.size()) - static_cast<long>(first);
        long power = 0;
        for (char c : exponent)
            power = power > 100000 ? power : power * 10 + (c - '0');
        place += negativeExponent ? -power : power;
        if (place > 0)
            return false;
        value = 0.0;
    } else if (ec != std::errc() || ptr != number.data() + number.size()) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace konsivo
