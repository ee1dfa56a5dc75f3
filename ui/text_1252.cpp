/*
 * Converts between the system's 8-bit texts and Qt's UTF-16, trying UTF-8 first for messages.
 */
#include "ui/text_1252.h"

#include <QStringDecoder>

#include "platform/cp1252.h"

namespace konsivo {

QString fromWindows1252(std::string_view text)
{
    QString out;
    out.reserve(qsizetype(text.size()));
    for (char c : text)
        out.append(QChar(char16_t(windows1252ToUnicode(static_cast<unsigned char>(c)))));
    return out;
}

std::string toWindows1252(const QString& text)
{
    std::string out;
    out.reserve(std::size_t(text.size()));
    // This walks UTF-16 units, so a character stored as a surrogate pair gives two "?".
    for (QChar ch : text) {
        const std::optional<unsigned char> byte = unicodeToWindows1252(ch.unicode());
        out.push_back(byte ? static_cast<char>(*byte) : '?');
    }
    return out;
}

QString fromMessageText(std::string_view text)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = utf8(QByteArrayView(text.data(), qsizetype(text.size())));
    // The error state is known only after decoding; a single invalid byte, such as a lone 0xB0,
    // sends the whole text through Windows-1252.
    if (!utf8.hasError())
        return decoded;
    return fromWindows1252(text);
}

}  // namespace konsivo
