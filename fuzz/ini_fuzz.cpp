// Fuzz target for the INI profile functions: the input is the whole file. For a table of sections
// and keys (those the program uses, one the file rarely has, one with Windows-1252 letters whose
// case folds) it reads every key as text and as an integer, then writes some of the keys and
// checks what the profile rules promise:
//   - the value written is the value read back, as text and as an integer;
//   - the write changed one line (a key that was there) or added one line, or a section header and
//     one line (a key that was not), and every other line of the file is byte for byte the same;
//   - no other key of the table reads differently afterwards;
//   - writing the key a second time changes that one line only;
//   - a value with a line end is refused and the file left alone; a long value reads back cut;
//   - an integer read is the default or what the text of the value says, and a text read never
//     exceeds the 1023 characters the profile functions return.

#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/ini.h"

namespace {

using konsivo::fuzz::check;

struct Probe {
    std::string_view section;
    std::string_view key;
};

// No two of these are the same name under case folding.
constexpr Probe Probes[] = {
    {"General", "StatusFilePath"},
    {"General", "SettingsPath"},
    {"S_Consistency", "S1"},
    {"S_Consistency", "CountFile"},
    {"Position", "Left"},
    {"Consist", "R1"},
    {"Consist", "V8"},
    {"Mischer\xC4", "\xE4nderung"},  // folds to "MISCHER\xC4" and "\xC4NDERUNG"
    {"Neu", "Key"},
};
constexpr std::size_t ProbeCount = std::size(Probes);

// Two defaults: a key that reads as each of them in turn is not in the file (a file may well hold
// one of them as a value).
constexpr std::string_view Absent = "\x01\x02 absent";
constexpr std::string_view AlsoAbsent = "\x03 not there";

bool isIniBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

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

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    for (;;) {
        std::size_t lf = text.find('\n', begin);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(begin));
            return lines;
        }
        lines.push_back(text.substr(begin, lf - begin));
        begin = lf + 1;
    }
}

// What the integer rules make of a value's text; nullopt where they leave it open (more than
// eight hexadecimal digits with leading zeros, control characters before the number).
std::optional<std::int32_t> expectedInteger(std::string_view text, std::int32_t defaultValue)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && static_cast<unsigned char>(text[i]) < 0x20)
        return std::nullopt;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string_view rest = text.substr(i);
    bool hex = rest.starts_with('$') || rest.starts_with("0x") || rest.starts_with("0X");
    if (hex) {
        rest.remove_prefix(rest.front() == '$' ? 1 : 2);
        if (rest.empty() || rest.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return defaultValue;
        if (rest.size() > 8)
            return std::nullopt;
        std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(std::string(rest), nullptr, 16));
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

// A value that must read back exactly as written: no line end, no blanks at either end (reading
// strips them), not wrapped in a pair of quotes (reading takes them off).
std::string roundTripValue(std::string_view raw)
{
    std::string v;
    for (char c : raw.substr(0, 64))
        if (c != '\r' && c != '\n')
            v += c;
    while (!v.empty() && isIniBlank(v.front()))
        v.erase(v.begin());
    while (!v.empty() && isIniBlank(v.back()))
        v.pop_back();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v += 'x';
    return v;
}

struct Snapshot {
    std::string values[ProbeCount];
    bool present[ProbeCount] = {};
};

// Every key of the table as text; with integers, also as an integer checked against its text.
Snapshot readAll(const std::string& path, bool integers)
{
    Snapshot s;
    for (std::size_t i = 0; i < ProbeCount; ++i) {
        s.values[i] = konsivo::iniReadString(path, Probes[i].section, Probes[i].key, Absent);
        check(s.values[i].size() <= konsivo::IniMaxValueLength, "a text read is at most 1023 characters");
        s.present[i] = s.values[i] != Absent ||
                       konsivo::iniReadString(path, Probes[i].section, Probes[i].key, AlsoAbsent) != AlsoAbsent;
        if (!integers)
            continue;
        for (std::int32_t d : {0, -7}) {
            std::int32_t got = konsivo::iniReadInteger(path, Probes[i].section, Probes[i].key, d);
            std::string text = s.present[i] ? s.values[i] : std::string();
            if (auto want = expectedInteger(text, d))
                check(got == *want, "integer read of the value's text", std::to_string(*want) + " for " + text,
                      std::to_string(got));
        }
    }
    return s;
}

// The line change one write may make, checked on the file's lines alone.
bool oneLineChanged(std::string_view before, std::string_view after, const Probe& p, std::string_view value,
                    bool existed)
{
    std::vector<std::string_view> a = splitLines(before), b = splitLines(after);
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    std::vector<std::string_view> gone(a.begin() + long(prefix), a.end() - long(suffix));
    std::vector<std::string_view> added(b.begin() + long(prefix), b.end() - long(suffix));
    std::string entry = std::string(p.key) + "=" + std::string(value) + "\r";
    if (existed) {
        if (gone.empty() && added.empty())
            return true;  // the same value again
        if (gone.size() != 1 || added.size() != 1)
            return false;
        // The key's part of the line, up to the "=", stays as it was.
        std::size_t eq = gone[0].find('=');
        return eq != std::string_view::npos && added[0].substr(0, eq + 1) == gone[0].substr(0, eq + 1);
    }
    if (!gone.empty())
        return false;
    if (added.size() == 1)
        return added[0] == entry;
    return added.size() == 2 && added[0] == "[" + std::string(p.section) + "]\r" && added[1] == entry;
}

void checkWrite(const std::string& path, std::string_view input, const Snapshot& before, std::size_t which,
                std::string_view value, bool writeTwice)
{
    const Probe& p = Probes[which];
    setFileBytes(path, input);
    bool existed = before.present[which];
    konsivo::iniWriteString(path, p.section, p.key, value);
    std::string written = fileBytes(path);

    std::string back = konsivo::iniReadString(path, p.section, p.key, Absent);
    check(back == value, "the value written reads back", value, back);
    // A file whose last line has no line end gets one before anything is added after it.
    bool lineEndAdded = !input.empty() && input.back() != '\n';
    bool shapeOk = oneLineChanged(input, written, p, value, existed) ||
                   (!existed && lineEndAdded && oneLineChanged(std::string(input) + "\r\n", written, p, value, false));
    check(shapeOk, "a write changes one line or adds one entry, other lines stay", input, written);

    Snapshot after = readAll(path, false);
    for (std::size_t i = 0; i < ProbeCount; ++i)
        if (i != which)
            check(after.values[i] == before.values[i] && after.present[i] == before.present[i],
                  "a write leaves the other keys alone", before.values[i], after.values[i]);

    if (!writeTwice)
        return;
    // Now the key is there: a second write replaces it in place.
    konsivo::iniWriteString(path, p.section, p.key, "second");
    std::string again = fileBytes(path);
    check(oneLineChanged(written, again, p, "second", true), "a second write changes that line only", written, again);
    check(konsivo::iniReadString(path, p.section, p.key, Absent) == "second", "the second value reads back");
}

void checkIntegerWrite(const std::string& path, std::string_view input, std::size_t which, std::int32_t n)
{
    const Probe& p = Probes[which];
    setFileBytes(path, input);
    konsivo::iniWriteInteger(path, p.section, p.key, n);
    std::int32_t back = konsivo::iniReadInteger(path, p.section, p.key, n == 0 ? 1 : 0);
    check(back == n, "an integer written reads back", std::to_string(n), std::to_string(back));
    check(konsivo::iniReadString(path, p.section, p.key, Absent) == std::to_string(n),
          "an integer is written in decimal");
}

// A value with a line end in it would split its line: the write must be refused and the file stay
// as it was. A value longer than a read returns is written whole and read back cut.
void checkUnusualValues(const std::string& path, std::string_view input)
{
    setFileBytes(path, input);
    bool refused = false;
    try {
        konsivo::iniWriteString(path, "General", "SettingsPath", "a\r\n[General]\r\nStatusFilePath=b");
    } catch (const std::exception&) {
        refused = true;
    }
    check(refused, "a value with a line end is refused");
    check(fileBytes(path) == input, "a refused write leaves the file as it was");

    std::string longValue(konsivo::IniMaxValueLength + 40, 'w');
    longValue.back() = 'z';
    konsivo::iniWriteString(path, "Neu", "Key", longValue);
    std::string back = konsivo::iniReadString(path, "Neu", "Key", Absent);
    check(back == longValue.substr(0, konsivo::IniMaxValueLength), "a long value reads back cut to 1023 characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = konsivo::fuzz::scratchDir() + "/fuzz.ini";
    std::string_view input(reinterpret_cast<const char*>(data), size);
    setFileBytes(path, input);
    Snapshot before = readAll(path, true);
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
    const std::size_t picked[] = {hash % ProbeCount, (hash / ProbeCount) % ProbeCount, ProbeCount - 1};
    for (std::size_t i : picked) {
        checkWrite(path, input, before, i, "fuzz-1", true);
        checkWrite(path, input, before, i, fromInput, false);
        checkIntegerWrite(path, input, i, n);
    }
    checkUnusualValues(path, input);
    return 0;
}
