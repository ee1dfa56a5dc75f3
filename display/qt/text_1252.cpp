/*
 * Converts between QString and Windows-1252 bytes, and decodes message text that may be in UTF-8
 * or Windows-1252. Both directions share one table for bytes 0x80 to 0x9F; every other byte equals
 * its code point. Decoding accepts any byte, while encoding writes '?' for a character the code
 * page lacks.
 */
#include "display/qt/text_1252.h"

#include <array>

#include <QStringDecoder>

namespace konsivo {

namespace {

// 0x80..0x9F; the rest of Windows-1252 is ISO 8859-1. The five unassigned bytes map to the C1
// control of the same value, as Windows' own conversion does.
constexpr std::array<char16_t, 32> High1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QString fromWindows1252(std::string_view text)
{
    QString out;
    out.reserve(qsizetype(text.size()));
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(High1252[b - 0x80]) : QChar(char16_t(b)));
    }
    return out;
}

// Works on UTF-16 units, so a character stored as a surrogate pair comes out as two question
// marks.
std::string toWindows1252(const QString& text)
{
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (std::size_t i = 0; i < High1252.size(); ++i) {
            if (High1252[i] == u) {
                // The index is the byte's offset from 0x80: U+2013 stands at index 22 and becomes
                // 0x96.
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.push_back(mapped);
    }
    return out;
}

QString fromMessageText(std::string_view text)
{
    // UTF-8 must be tried first because the Windows-1252 decoding never fails. A lone byte 0xE4 is
    // invalid UTF-8 and so ends up as U+00E4 below.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = utf8(QByteArrayView(text.data(), qsizetype(text.size())));
    if (!utf8.hasError())
        return decoded;
    return fromWindows1252(text);
}

}  // namespace konsivo
