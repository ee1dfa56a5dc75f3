#pragma once
// One hexadecimal digit, for the readers of texts that carry numbers or bytes in hexadecimal (INI
// integers after "$" or "0x", the batch blocks of a run record).

namespace konsivo {

// The digit's value 0 to 15 ("a" to "f" in either case), or -1 for any other character.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace konsivo
