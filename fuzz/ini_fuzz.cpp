// Fuzz target for the INI profile functions: the input is the whole file. A small model of the
// profile rules, kept here and written apart from the module, says what each read returns and
// what the whole file must be after each write; the target holds the module to it byte for byte.
// For a table of sections and keys (those the program uses, one the file rarely has, one with
// Windows-1252 letters whose case folds) it reads every key as text and as an integer, then
// writes some of the keys and checks:
//   - every read is what the model reads: the first entry of the key in the first section of the
//     name, unquoted, cut to 1023 characters; a missing key gives the default without its
//     trailing blanks; an integer read is what the integer rules make of that text;
//   - after each write the file is exactly what the model writes: for a key that was there, the
//     old text up to the value, the new value, then the rest of the file byte for byte (the line
//     end included); for a new key, "key=value" CR LF after the last non-blank line of the first
//     section of that name, or the section and the entry appended at the end;
//   - the value written reads back, and no other key of the table reads differently;
//   - writing the key a second time replaces it in place;
//   - a value with a line end is refused and the file left alone; a value longer than a read
//     returns is written whole (into a new entry and into the place of an old one) and read back
//     cut.

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/main_ini.h"
#include "fuzz/fuzz_check.h"
#include "platform/ini.h"

namespace {

using konsivo::fuzz::check;

struct Probe {
    std::string_view section;
    std::string_view key;
};

namespace main_ini = konsivo::main_ini;

// Keys of the main INI file and of the settings file ("Consist"), and two that no file of the
// program has, for the case folding of bytes above 127. No two of these are the same name under
// case folding.
constexpr Probe Probes[] = {
    {main_ini::General, main_ini::StatusFilePath},
    {main_ini::General, main_ini::SettingsPath},
    {main_ini::S_Consistency, main_ini::LevelKeys[1]},
    {main_ini::S_Consistency, main_ini::CountFile},
    {main_ini::Position, main_ini::Left},
    {"Consist", "R1"},
    {"Consist", "V8"},
    {"Mischer\xC4", "\xE4nderung"},  // folds to "MISCHER\xC4" and "\xC4NDERUNG"
    {"Neu", "Key"},
};
constexpr std::size_t ProbeCount = std::size(Probes);

// The default of the reads: a key that reads as it is not in the file (the model says so; a file
// may hold these bytes as a value). The second default loses its trailing blanks.
constexpr std::string_view Absent = "\x01\x02 absent";
constexpr std::string_view BlankEnded = "d\x03 \t ";
constexpr std::string_view BlankEndedRead = "d\x03";

// The profile rules, line by line, as a reader of the rules would write them.
namespace model {

constexpr std::string_view Blanks = " \t\r\v\f";
constexpr std::size_t MaxRead = 1023;

bool isBlank(char c) { return Blanks.find(c) != std::string_view::npos; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Windows-1252 upper case: ASCII, the accented Latin-1 letters (not the division sign), and
// s, o-e, z with caron and y with diaeresis.
unsigned char upper(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<unsigned char>(c - 0x20);
    if (c == 0x9A || c == 0x9C || c == 0x9E)
        return static_cast<unsigned char>(c - 0x10);
    return c == 0xFF ? 0x9F : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(static_cast<unsigned char>(a[i])) != upper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A line: its text from begin to end, then its line end (CR LF, LF, a lone CR, or none for a last
// line without one) up to next.
struct Line {
    std::size_t begin, end, next;
};

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        std::size_t next = end;
        if (text.substr(end, 2) == "\r\n")
            next += 2;
        else if (end < text.size())
            next += 1;
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

// A section header: the first non-blank is "[" and a "]" follows; the name between them without
// its blanks.
std::optional<std::string_view> headerName(std::string_view line)
{
    std::string_view t = trim(line);
    std::size_t close = t.find(']');
    if (t.empty() || t[0] != '[' || close == std::string_view::npos)
        return std::nullopt;
    return trim(t.substr(1, close - 1));
}

// An entry: not blank, not a comment, not a header's start, with an "="; the key is what stands
// before the first "=", without blanks; the value starts after the blanks that follow it.
bool isEntry(std::string_view line, std::string_view& key, std::size_t& valueAt)
{
    std::string_view t = trim(line);
    std::size_t eq = line.find('=');
    if (t.empty() || t[0] == ';' || t[0] == '[' || eq == std::string_view::npos)
        return false;
    key = trim(line.substr(0, eq));
    valueAt = eq + 1;
    while (valueAt < line.size() && isBlank(line[valueAt]))
        ++valueAt;
    return true;
}

// Where a key stands: the first section of the name (its header's line, and the line after its
// last), the first entry of the key in it.
struct Place {
    std::vector<Line> lines;
    std::optional<std::size_t> header;
    std::size_t sectionEnd = 0;
    std::optional<std::size_t> entry;
    std::size_t valueBegin = 0;  // in the text
};

Place find(std::string_view text, std::string_view section, std::string_view key)
{
    Place p;
    p.lines = splitLines(text);
    p.sectionEnd = p.lines.size();
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        std::string_view line = text.substr(p.lines[i].begin, p.lines[i].end - p.lines[i].begin);
        if (auto name = headerName(line)) {
            if (p.header) {
                p.sectionEnd = i;
                break;
            }
            if (sameName(*name, section))
                p.header = i;
            continue;
        }
        std::string_view k;
        std::size_t at = 0;
        if (p.header && !p.entry && isEntry(line, k, at) && sameName(k, key)) {
            p.entry = i;
            p.valueBegin = p.lines[i].begin + at;
        }
    }
    return p;
}

std::optional<std::string> read(std::string_view text, std::string_view section,
                                std::string_view key)
{
    Place p = find(text, section, key);
    if (!p.entry)
        return std::nullopt;
    std::string_view v = trim(text.substr(p.valueBegin, p.lines[*p.entry].end - p.valueBegin));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, MaxRead));
}

std::string write(std::string_view text, std::string_view section, std::string_view key,
                  std::string_view value)
{
    Place p = find(text, section, key);
    std::string entry = std::string(key) + "=" + std::string(value) + "\r\n";
    if (p.entry) {
        std::size_t rest = p.lines[*p.entry].end;
        return std::string(text.substr(0, p.valueBegin)) + std::string(value) +
            std::string(text.substr(rest));
    }
    if (p.header) {
        std::size_t last = *p.header;
        for (std::size_t i = last + 1; i < p.sectionEnd; ++i)
            if (!trim(text.substr(p.lines[i].begin, p.lines[i].end - p.lines[i].begin)).empty())
                last = i;
        const Line& l = p.lines[last];
        std::string out(text.substr(0, l.next));
        if (l.next == l.end)
            out += "\r\n";
        return out + entry + std::string(text.substr(l.next));
    }
    std::string out(text);
    if (!p.lines.empty() && p.lines.back().next == p.lines.back().end)
        out += "\r\n";
    return out + "[" + std::string(section) + "]\r\n" + entry;
}

// What the integer rules make of a value's text: spaces and tabs, an optional sign, then decimal
// digits in range, or "$", "0x", "0X" and hexadecimal digits whose value fits 32 bits (the bit
// pattern kept, leading zeros free); anything else gives the default.
std::int32_t integer(std::string_view text, std::int32_t defaultValue)
{
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return defaultValue;
    bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    std::string_view rest = text.substr(i);
    if (rest.starts_with('$') || rest.starts_with("0x") || rest.starts_with("0X")) {
        rest.remove_prefix(rest[0] == '$' ? 1 : 2);
        if (rest.empty() ||
            rest.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return defaultValue;
        std::string_view significant =
            rest.substr(std::min(rest.find_first_not_of('0'), rest.size()));
        if (significant.size() > 8)
            return defaultValue;
        std::uint32_t bits = 0;
        if (!significant.empty())
            bits = static_cast<std::uint32_t>(std::stoul(std::string(significant), nullptr, 16));
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return defaultValue;
    long long magnitude = 0;
    for (char c : rest) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            return defaultValue;
    }
    long long value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return defaultValue;
    return static_cast<std::int32_t>(value);
}

}  // namespace model

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void setFileBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    check(bool(out), "writing the input file");
}

// A value that must read back exactly as written: no line end, no blanks at either end (reading
// strips them), not wrapped in a pair of quotes (reading takes them off).
std::string roundTripValue(std::string_view raw)
{
    std::string v;
    for (char c : raw.substr(0, 64))
        if (c != '\r' && c != '\n')
            v += c;
    v = std::string(model::trim(v));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v += 'x';
    return v;
}

std::string probeName(const Probe& p)
{
    return "[" + std::string(p.section) + "] " + std::string(p.key);
}

// Every key of the table read through the module, each checked against the model's reading of
// text (the file's bytes); with integers, also as an integer.
std::vector<std::string> readAll(const std::string& path, std::string_view text, bool integers)
{
    std::vector<std::string> values;
    for (const Probe& p : Probes) {
        std::string got = konsivo::iniReadString(path, p.section, p.key, Absent);
        std::optional<std::string> want = model::read(text, p.section, p.key);
        std::string expected = want ? *want : std::string(Absent);
        check(got == expected, "a text read is what the rules read",
              probeName(p) + " = " + expected, got);
        values.push_back(got);
        if (!integers)
            continue;
        std::string blankEnded = konsivo::iniReadString(path, p.section, p.key, BlankEnded);
        check(blankEnded == (want ? *want : std::string(BlankEndedRead)),
              "a missing key reads as the default without its trailing blanks", probeName(p),
              blankEnded);
        for (std::int32_t d : {0, -7}) {
            std::int32_t n = konsivo::iniReadInteger(path, p.section, p.key, d);
            std::int32_t wantN = model::integer(want ? *want : std::string(), d);
            check(n == wantN, "an integer read is what the rules make of the value's text",
                  std::to_string(wantN) + " for " + (want ? *want : std::string("(missing)")),
                  std::to_string(n));
        }
    }
    return values;
}

// Writes the key through the module and checks the whole file against the model's write.
std::string writeAndCheck(const std::string& path, std::string_view before, const Probe& p,
                          std::string_view value, std::string_view what)
{
    konsivo::iniWriteString(path, p.section, p.key, value);
    std::string written = fileBytes(path);
    std::string expected = model::write(before, p.section, p.key, value);
    check(written == expected, what, expected, written);
    return written;
}

void checkWrite(const std::string& path, std::string_view input,
                const std::vector<std::string>& before, std::size_t which, std::string_view value,
                bool writeTwice)
{
    const Probe& p = Probes[which];
    setFileBytes(path, input);
    std::string written =
        writeAndCheck(path, input, p, value, "the file after a write is what the rules write");

    std::vector<std::string> after = readAll(path, written, false);
    check(after[which] == value, "the value written reads back", value, after[which]);
    for (std::size_t i = 0; i < ProbeCount; ++i)
        if (i != which)
            check(after[i] == before[i], "a write leaves the other keys alone", before[i],
                  after[i]);

    if (!writeTwice)
        return;
    // Now the key is there: a second write replaces it in place.
    writeAndCheck(path, written, p, "second", "a second write replaces the value in place");
    check(konsivo::iniReadString(path, p.section, p.key, Absent) == "second",
          "the second value reads back");
}

void checkIntegerWrite(const std::string& path, std::string_view input, std::size_t which,
                       std::int32_t n)
{
    const Probe& p = Probes[which];
    setFileBytes(path, input);
    konsivo::iniWriteInteger(path, p.section, p.key, n);
    std::string written = fileBytes(path);
    std::string expected = model::write(input, p.section, p.key, std::to_string(n));
    check(written == expected, "an integer is written in decimal where the rules put it", expected,
          written);
    std::int32_t back = konsivo::iniReadInteger(path, p.section, p.key, n == 0 ? 1 : 0);
    check(back == n, "an integer written reads back", std::to_string(n), std::to_string(back));
}

// A value with a line end in it would split its line: the write must be refused and the file stay
// as it was. A value longer than a read returns is written whole and read back cut, as a new
// entry and in the place of whatever the key held.
void checkUnusualValues(const std::string& path, std::string_view input, std::size_t which)
{
    setFileBytes(path, input);
    bool refused = false;
    try {
        konsivo::iniWriteString(path, main_ini::General, main_ini::SettingsPath,
                                "a\r\n[General]\r\nStatusFilePath=b");
    } catch (const std::exception&) {
        refused = true;
    }
    check(refused, "a value with a line end is refused");
    check(fileBytes(path) == input, "a refused write leaves the file as it was");

    std::string longValue(konsivo::IniMaxValueLength + 40, 'w');
    longValue.back() = 'z';
    std::string cut = longValue.substr(0, konsivo::IniMaxValueLength);
    std::string written =
        writeAndCheck(path, input, Probes[which], longValue, "a long value is written whole");
    check(konsivo::iniReadString(path, Probes[which].section, Probes[which].key, Absent) == cut,
          "a long value reads back cut to 1023 characters");
    longValue.back() = 'y';
    writeAndCheck(path, written, Probes[which], longValue,
                  "a long value replaces a long value whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = konsivo::fuzz::scratchDir() + "/fuzz.ini";
    std::string_view input(reinterpret_cast<const char*>(data), size);
    setFileBytes(path, input);
    std::vector<std::string> before = readAll(path, input, true);
    check(fileBytes(path) == input, "reading leaves the file as it was");

    // Values: a fixed one, and one made of the input's own first bytes.
    std::string fromInput = roundTripValue(input);
    std::int32_t n = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        n = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 8 | data[i]);
    // Every write costs several reads of the whole file: each input writes three keys of the
    // table, two picked by its bytes and the one whose section is rarely there.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    const std::size_t picked[] = {hash % ProbeCount, (hash / ProbeCount) % ProbeCount,
                                  ProbeCount - 1};
    for (std::size_t i : picked) {
        checkWrite(path, input, before, i, "fuzz-1", true);
        checkWrite(path, input, before, i, fromInput, false);
        checkIntegerWrite(path, input, i, n);
    }
    checkUnusualValues(path, input, picked[0]);
    return 0;
}
