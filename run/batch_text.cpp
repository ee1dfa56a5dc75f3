#include "run/batch_text.h"

#include "platform/cp1252.h"
#include "platform/hex_digit.h"

namespace konsivo {

namespace {

constexpr const char* HexDigits = "0123456789abcdef";

// Printable: neither a control character nor one of the five bytes the code page leaves undefined.
bool printable1252(unsigned char b)
{
    if (b < 0x20 || b == 0x7F)
        return false;
    return b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D;
}

}  // namespace

std::string batchText(std::string_view block)
{
    if (block.empty())
        return {};
    const std::size_t end = block.find('\0');
    bool text = end != std::string_view::npos;
    for (std::size_t i = 0; text && i < end; ++i)
        text = printable1252(static_cast<unsigned char>(block[i]));
    if (text)
        return windows1252ToUtf8(block.substr(0, end));
    std::string hex;
    hex.reserve(block.size() * 2);
    for (char c : block) {
        const auto b = static_cast<unsigned char>(c);
        hex += HexDigits[b >> 4];
        hex += HexDigits[b & 0xF];
    }
    return hex;
}

std::optional<std::string> batchBlockOfText(std::string_view text)
{
    if (text.empty())
        return std::string();
    if (text.size() == BatchBlockSize * 2) {
        std::string bytes;
        for (std::size_t i = 0; i < text.size(); i += 2) {
            const int hi = hexDigitValue(text[i]);
            const int lo = hexDigitValue(text[i + 1]);
            if (hi < 0 || lo < 0) {
                bytes.clear();
                break;
            }
            bytes += static_cast<char>(hi * 16 + lo);
        }
        if (bytes.size() == BatchBlockSize)
            return bytes;
    }
    std::optional<std::string> bytes = utf8ToWindows1252(text);
    if (!bytes || bytes->size() >= BatchBlockSize || bytes->find('\0') != std::string::npos)
        return std::nullopt;
    bytes->resize(BatchBlockSize, '\0');
    return bytes;
}

}  // namespace konsivo
