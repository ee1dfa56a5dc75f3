#include "platform/ini.h"

#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/file_ops.h"
#include "platform/hex_digit.h"
#include "platform/trim.h"

namespace konsivo {
namespace {

constexpr std::string_view Blanks = " \t\r\v\f";

bool isBlank(char c) { return Blanks.find(c) != std::string_view::npos; }

// Upper case in the Windows-1252 code page: ASCII letters, the Latin-1 letters and the four pairs
// that code page adds (S, O-E and Z with caron, Y with diaeresis).
unsigned char foldCase(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(static_cast<unsigned char>(a[i])) !=
            foldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

enum class LineKind { Other, Section, Entry };

// One line of the file as the profile functions see it. Offsets are into the whole text.
struct IniLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section name or key name
    std::size_t valueBegin = 0;  // an entry's value: after "=" and the blanks that follow it ...
    std::size_t contentEnd = 0;  // ... up to the end of the line, before its CR LF, LF or CR
    std::size_t next = 0;  // where the next line begins (the text's size for the last)
    bool hasLineEnd = false;
    bool blank = false;
};

// Splits text into lines and tells sections, entries and everything else (comments, blank lines,
// lines without "=") apart. The one parsing loop that reading and writing share. CR LF, LF and a
// lone CR each end a line, as the profile functions read them: a file saved with old Mac line
// ends, or one a tool mixed up, still has its keys where they are.
std::vector<IniLine> parseIni(std::string_view text)
{
    std::vector<IniLine> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        IniLine line;
        std::size_t end = text.find_first_of("\r\n", begin);
        line.hasLineEnd = end != std::string_view::npos;
        if (!line.hasLineEnd)
            end = text.size();
        line.next = end;
        if (line.hasLineEnd)
            line.next += text.substr(end).starts_with("\r\n") ? 2 : 1;
        line.contentEnd = end;
        std::string_view raw = text.substr(begin, end - begin);
        std::string_view content = trimmed(raw, Blanks);
        line.blank = content.empty();
        if (!content.empty() && content.front() == '[') {
            std::size_t close = content.find(']');
            if (close != std::string_view::npos) {
                // "[ General ]" is the section General; the header keeps its blanks.
                line.kind = LineKind::Section;
                line.name = trimmed(content.substr(1, close - 1), Blanks);
            }
        } else if (!content.empty() && content.front() != ';') {
            std::size_t equals = raw.find('=');
            if (equals != std::string_view::npos) {
                line.kind = LineKind::Entry;
                line.name = trimmed(raw.substr(0, equals), Blanks);
                std::size_t value = equals + 1;
                while (value < raw.size() && isBlank(raw[value]))
                    ++value;
                line.valueBegin = begin + value;
            }
        }
        lines.push_back(line);
        begin = line.next;
    }
    return lines;
}

// The first section named section: the index of its header (-1 when there is none) and of the
// line after its last. A later section of the same name is never looked at, for reads or for
// writes, so it stays as it stands.
struct SectionSpan {
    long header = -1;
    std::size_t end = 0;
};

SectionSpan findSection(const std::vector<IniLine>& lines, std::string_view section)
{
    SectionSpan span;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Section)
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(lines[i].name, section))
            span.header = static_cast<long>(i);
    }
    span.end = lines.size();
    return span;
}

// Index of the first entry named key in the first section named section, or -1.
long findEntry(const std::vector<IniLine>& lines, const SectionSpan& span, std::string_view key)
{
    if (span.header < 0)
        return -1;
    for (auto i = static_cast<std::size_t>(span.header) + 1; i < span.end; ++i)
        if (lines[i].kind == LineKind::Entry && sameName(lines[i].name, key))
            return static_cast<long>(i);
    return -1;
}

std::string unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, IniMaxValueLength));
}

// The entry's value as the text has it (after "=" and its blanks, up to the line's end); nothing
// when the section has no such key. What the two lookups share.
std::optional<std::string_view> storedValue(std::string_view text, std::string_view section,
                                            std::string_view key)
{
    std::vector<IniLine> lines = parseIni(text);
    long i = findEntry(lines, findSection(lines, section), key);
    if (i < 0)
        return std::nullopt;
    const IniLine& line = lines[static_cast<std::size_t>(i)];
    return text.substr(line.valueBegin, line.contentEnd - line.valueBegin);
}

// A section, key or value with a line end in it would split its line and change the file's
// structure: refuse it rather than write a file that reads back differently.
void checkOneLine(std::string_view part)
{
    if (part.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("INI names and values must not contain line ends");
}

}  // namespace

IniWriteError::IniWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path)
{}

bool iniLookup(std::string_view text, std::string_view section, std::string_view key,
               std::string& value)
{
    const std::optional<std::string_view> stored = storedValue(text, section, key);
    if (!stored)
        return false;
    value = unquote(trimmed(*stored, Blanks));
    return true;
}

bool iniLookupStored(std::string_view text, std::string_view section, std::string_view key,
                     std::string& stored)
{
    const std::optional<std::string_view> found = storedValue(text, section, key);
    if (!found)
        return false;
    stored = std::string(*found);
    return true;
}

std::string iniUpdatedText(std::string_view text, std::string_view section, std::string_view key,
                           std::string_view value)
{
    std::vector<IniLine> lines = parseIni(text);
    std::string result;

    SectionSpan span = findSection(lines, section);
    long found = findEntry(lines, span, key);
    if (found >= 0) {
        const IniLine& line = lines[static_cast<std::size_t>(found)];
        result.append(text.substr(0, line.valueBegin));
        result.append(value);
        result.append(text.substr(line.contentEnd));
        return result;
    }

    std::string entry = std::string(key) + "=" + std::string(value) + "\r\n";
    // The end of the first section of that name: its last non-blank line (the header itself when
    // it has nothing else), so that blank lines between sections stay between them.
    if (span.header >= 0) {
        auto last = static_cast<std::size_t>(span.header);
        for (std::size_t i = last + 1; i < span.end; ++i)
            if (!lines[i].blank)
                last = i;
        const IniLine& line = lines[last];
        result.append(text.substr(0, line.next));
        if (!line.hasLineEnd)
            result.append("\r\n");
        result.append(entry);
        result.append(text.substr(line.next));
        return result;
    }

    result.append(text);
    if (!lines.empty() && !lines.back().hasLineEnd)
        result.append("\r\n");
    result.append("[").append(section).append("]\r\n").append(entry);
    return result;
}

std::string iniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    std::string text;
    std::string value;
    // A missing key reads as the default without its trailing blanks, as the profile functions
    // return it.
    if (readFileContents(path, text) || !iniLookup(text, section, key, value)) {
        while (!defaultValue.empty() && isBlank(defaultValue.back()))
            defaultValue.remove_suffix(1);
        return std::string(defaultValue.substr(0, IniMaxValueLength));
    }
    return value;
}

std::int32_t iniReadInteger(const std::string& path, std::string_view section, std::string_view key,
                            std::int32_t defaultValue)
{
    std::int32_t value = defaultValue;
    if (!parseProfileInteger(iniReadString(path, section, key, ""), value))
        return defaultValue;
    return value;
}

std::int32_t iniReadCount(const std::string& path, std::string_view section, std::string_view key,
                          std::int32_t defaultValue)
{
    const std::int32_t count = iniReadInteger(path, section, key, defaultValue);
    return count < 0 ? 0 : count;
}

bool iniReadStored(const std::string& path, std::string_view section, std::string_view key,
                   std::string& stored)
{
    std::string text;
    return !readFileContents(path, text) && iniLookupStored(text, section, key, stored);
}

void iniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value)
{
    iniWriteEntries(path, {{std::string(section), std::string(key), std::string(value)}});
}

void iniWriteInteger(const std::string& path, std::string_view section, std::string_view key,
                     std::int32_t value)
{
    iniWriteString(path, section, key, std::to_string(value));
}

void iniWriteEntries(const std::string& path, const std::vector<IniEntry>& entries)
{
    if (entries.empty())
        return;
    for (const IniEntry& e : entries) {
        checkOneLine(e.section);
        checkOneLine(e.key);
        checkOneLine(e.value);
    }
    std::string text;
    if (std::error_code error = readFileContents(path, text);
        error && error != std::errc::no_such_file_or_directory)
        throw IniWriteError(path);  // never replace a file whose contents could not be read
    for (const IniEntry& e : entries)
        text = iniUpdatedText(text, e.section, e.key, e.value);
    if (replaceFileContents(path, text))
        throw IniWriteError(path);
}

bool parseProfileInteger(std::string_view text, std::int32_t& out)
{
    // The conversion reads the text as a number is read from a text file, which skips the spaces
    // and tabs before it (a quoted "\t12" is 12); no other character is skipped.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    std::uint32_t magnitude = 0;
    if (!text.empty() &&
        (text.front() == '$' || text.starts_with("0x") || text.starts_with("0X"))) {
        text.remove_prefix(text.front() == '$' ? 1 : 2);
        if (text.empty())
            return false;
        // At most 32 bits of value, whatever the digits mean as a signed number: $FFFFFFFF is -1.
        // Leading zeros carry no value and are not counted, as in decimal: $0000000010 is 16,
        // while $100000000 overflows and gives the default.
        for (char c : text) {
            int d = hexDigitValue(c);
            if (d < 0 || magnitude > 0x0FFFFFFFu)
                return false;
            magnitude = magnitude << 4 | static_cast<std::uint32_t>(d);
        }
    } else {
        if (text.empty())
            return false;
        const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
        for (char c : text) {
            if (c < '0' || c > '9')
                return false;
            auto d = static_cast<std::uint32_t>(c - '0');
            if (magnitude > (limit - d) / 10)
                return false;
            magnitude = magnitude * 10 + d;
        }
    }
    // Two's complement in unsigned arithmetic: no signed overflow for -2147483648 or -$80000000.
    if (negative)
        magnitude = 0u - magnitude;
    out = static_cast<std::int32_t>(magnitude);
    return true;
}

}  // namespace konsivo
