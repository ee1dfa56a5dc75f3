#include "tools/bridge/mapping.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace konsivo::bridge {

namespace {

constexpr const char* PlcSection = "plc";

// One "key = value" line of a section.
struct Entry {
    std::string value;
    int line = 0;
    bool used = false;
};

struct Section {
    std::string name;
    int line = 0;
    std::map<std::string, Entry> entries;
};

// A fault to report: the line, the section and key it concerns, what is wrong.
struct Fault {
    int line = 0;
    std::string section;
    std::string key;
    std::string what;
};

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The line without a comment: ";" or "#" at its start or after a blank.
std::string_view stripComment(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((s[i] == ';' || s[i] == '#') && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t'))
            return s.substr(0, i);
    }
    return s;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool parseInt(std::string_view s, long long min, long long max, int& out)
{
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < min || v > max)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool parseReal(std::string_view s, double& out)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// Splits the text into sections, or reports the first line that is neither a section, a key, a
// comment nor blank.
bool readSections(std::string_view text, std::vector<Section>& sections, int& lastLine, Fault& f)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty() || number == 0) {
        const std::size_t eol = text.find('\n');
        std::string_view raw = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++number;
        std::string_view line = trim(stripComment(trim(raw)));
        if (line.empty()) {
            if (text.empty())
                break;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                f = {number, "", std::string(line), "a section header is [NAME]"};
                return false;
            }
            std::string name(trim(line.substr(1, line.size() - 2)));
            for (const Section& s : sections) {
                if (s.name == name) {
                    f = {number, name, "",
                         "the section comes twice (first on line " + std::to_string(s.line) + ")"};
                    return false;
                }
            }
            sections.push_back({name, number, {}});
        } else {
            const std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) {
                f = {number, sections.empty() ? "" : sections.back().name, std::string(line),
                     "not a \"key = value\" line"};
                return false;
            }
            std::string key(trim(line.substr(0, eq)));
            std::string value(trim(line.substr(eq + 1)));
            if (sections.empty()) {
                f = {number, "", key, "a key before the first section"};
                return false;
            }
            Section& s = sections.back();
            if (key.empty()) {
                f = {number, s.name, "", "a value without its key"};
                return false;
            }
            if (auto it = s.entries.find(key); it != s.entries.end()) {
                f = {number, s.name, key,
                     "the key comes twice (first on line " + std::to_string(it->second.line) + ")"};
                return false;
            }
            s.entries[key] = {value, number, false};
        }
        if (text.empty())
            break;
    }
    lastLine = number;
    return true;
}

// Reads the keys of one section, remembering which were taken; the first fault stops it.
class Keys {
public:
    explicit Keys(Section& s)
        : section_(s)
    {}
    bool failed() const { return failed_; }
    const Fault& fault() const { return fault_; }

    // The value of key, or nothing when absent (a fault when required).
    std::optional<std::string> text(const std::string& key, bool required)
    {
        auto it = section_.entries.find(key);
        if (it == section_.entries.end()) {
            if (required)
                fail(section_.line, key, "missing");
            return std::nullopt;
        }
        it->second.used = true;
        return it->second.value;
    }
    void integer(const std::string& key, long long min, long long max, int& out,
                 bool required = false)
    {
        if (failed_)
            return;
        if (auto v = text(key, required); v && !parseInt(*v, min, max, out))
            fail(line(key), key,
                 "takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not \"" + *v + "\"");
    }
    void real(const std::string& key, double& out)
    {
        if (failed_)
            return;
        if (auto v = text(key, false); v && !parseReal(*v, out))
            fail(line(key), key, "takes a finite number such as 0.1, not \"" + *v + "\"");
    }
    // One of the names given (case-insensitive), as its index.
    template <std::size_t N>
    std::optional<std::size_t> choice(const std::string& key, const char* const (&names)[N],
                                      bool required)
    {
        if (failed_)
            return std::nullopt;
        auto v = text(key, required);
        if (!v)
            return std::nullopt;
        const std::string l = lower(*v);
        for (std::size_t i = 0; i < N; ++i)
            if (l == names[i])
                return i;
        std::string list;
        for (std::size_t i = 0; i < N; ++i)
            list += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + names[i];
        fail(line(key), key, "takes " + list + ", not \"" + *v + "\"");
        return std::nullopt;
    }
    // A key given where it means nothing.
    void notFor(const std::string& key, const std::string& why)
    {
        if (!failed_ && section_.entries.count(key))
            fail(line(key), key, why);
    }
    // The first key no one asked for.
    void unknown()
    {
        if (failed_)
            return;
        const Entry* first = nullptr;
        std::string name;
        for (const auto& [k, e] : section_.entries) {
            if (!e.used && (!first || e.line < first->line)) {
                first = &e;
                name = k;
            }
        }
        if (first)
            fail(first->line, name, "no such key in this section");
    }
    int line(const std::string& key) const
    {
        auto it = section_.entries.find(key);
        return it == section_.entries.end() ? section_.line : it->second.line;
    }
    void fail(int at, const std::string& key, const std::string& what)
    {
        if (failed_)
            return;
        failed_ = true;
        fault_ = {at, section_.name, key, what};
    }

private:
    Section& section_;
    bool failed_ = false;
    Fault fault_;
};

// modbus-tcp://HOST[:PORT], HOST a name, an IPv4 address or [an IPv6 address].
bool parseServer(const std::string& uri, Plc& plc, std::string& why)
{
    const std::string scheme = "modbus-tcp://";
    if (lower(uri.substr(0, scheme.size())) != scheme) {
        why = "takes modbus-tcp://HOST:PORT, not \"" + uri + "\"";
        return false;
    }
    std::string_view rest = std::string_view(uri).substr(scheme.size());
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    std::string_view host;
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            why = "an IPv6 address ends with ]: \"" + uri + "\"";
            return false;
        }
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                why = "takes modbus-tcp://[ADDRESS]:PORT, not \"" + uri + "\"";
                return false;
            }
            port = rest.substr(1);
        }
    } else {
        const std::size_t colon = rest.rfind(':');
        host = rest.substr(0, colon);
        if (colon != std::string_view::npos)
            port = rest.substr(colon + 1);
    }
    if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos ||
        (host.find(':') != std::string_view::npos && uri.find('[') == std::string::npos)) {
        why = "names no host: \"" + uri + "\"";
        return false;
    }
    plc.host = std::string(host);
    plc.port = 502;
    if (!port.empty() && !parseInt(port, 1, 65535, plc.port)) {
        why = "takes a port from 1 to 65535: \"" + uri + "\"";
        return false;
    }
    return true;
}

bool readPlc(Section& s, Plc& plc, Fault& f)
{
    Keys k(s);
    if (auto server = k.text("server", true)) {
        std::string why;
        if (!parseServer(*server, plc, why))
            k.fail(k.line("server"), "server", why);
    }
    k.integer("unit", 0, 255, plc.unit);
    k.integer("poll_ms", 10, 60000, plc.pollMs);
    k.integer("timeout_ms", 10, 60000, plc.timeoutMs);
    k.integer("connect_timeout_ms", 10, 60000, plc.connectTimeoutMs);
    k.integer("reconnect_min_ms", 10, 600000, plc.reconnectMinMs);
    k.integer("reconnect_max_ms", 10, 600000, plc.reconnectMaxMs);
    if (!k.failed() && plc.reconnectMaxMs < plc.reconnectMinMs)
        k.fail(k.line("reconnect_max_ms"), "reconnect_max_ms",
               "is less than reconnect_min_ms (" + std::to_string(plc.reconnectMinMs) + ")");
    k.unknown();
    if (k.failed())
        f = k.fault();
    return !k.failed();
}

constexpr const char* TableNames[] = {"coil", "discrete_input", "holding", "input"};
constexpr const char* BitTables[] = {"coil", "discrete_input"};
constexpr const char* RegisterTables[] = {"holding", "input"};
constexpr const char* WrittenTables[] = {"holding"};
constexpr const char* NumberForms[] = {"int16", "uint16", "float32"};
constexpr const char* TextForms[] = {"text"};
constexpr const char* Orders[] = {"high_first", "low_first"};

bool isMark(Var v)
{
    return v == Var::W_Consistency_T1 || v == Var::W_Consistency_T2 || v == Var::W_Consistency_T3;
}

bool readPlace(Section& s, Var var, Place& p, Fault& f)
{
    Keys k(s);
    p = {};
    p.var = var;
    p.line = s.line;
    const PlantVariable& pv = plantVariable(var);
    if (pv.type == LIBSH_TYPE_BYTE && var == Var::GI_Mixer1_on) {
        if (auto t = k.choice("table", BitTables, true))
            p.table = *t == 0 ? Table::Coil : Table::DiscreteInput;
        p.form = Form::Bit;
        if (auto form = k.text("form", false); form && lower(*form) != "bit")
            k.fail(k.line("form"), "form",
                   "a coil or discrete input is a bit, not \"" + *form + "\"");
    } else if (pv.type == LIBSH_TYPE_BYTE || pv.type == LIBSH_TYPE_DOUBLE) {
        if (auto t = k.choice("table", RegisterTables, true))
            p.table = *t == 0 ? Table::Holding : Table::Input;
        if (auto form = k.choice("form", NumberForms, true))
            p.form = *form == 0 ? Form::Int16 : *form == 1 ? Form::Uint16 : Form::Float32;
        p.count = p.form == Form::Float32 ? 2 : 1;
        k.real("scale", p.scale);
        if (!k.failed() && p.scale == 0)
            k.fail(k.line("scale"), "scale", "a scale of 0 would hide every value");
        k.real("offset", p.offset);
        if (p.form == Form::Float32) {
            if (auto o = k.choice("word_order", Orders, false))
                p.wordOrder = *o == 0 ? Order::HighFirst : Order::LowFirst;
        } else {
            k.notFor("word_order", "only a float32 (two registers) has a word order");
        }
    } else {
        if (isMark(var)) {
            // The bridge writes a mark text: only holding registers take writes.
            if (k.choice("table", WrittenTables, true))
                p.table = Table::Holding;
        } else if (auto t = k.choice("table", RegisterTables, true)) {
            p.table = *t == 0 ? Table::Holding : Table::Input;
        }
        if (k.choice("form", TextForms, true))
            p.form = Form::Text;
        k.integer("length", 1, MaxTextRegisters, p.count, true);
        if (auto o = k.choice("byte_order", Orders, false))
            p.byteOrder = *o == 0 ? Order::HighFirst : Order::LowFirst;
    }
    k.integer("address", 0, 65535, p.address, true);
    if (!k.failed() && p.address + p.count - 1 > 65535)
        k.fail(k.line("address"), "address",
               "its " + std::to_string(p.count) + " registers run past 65535");
    k.unknown();
    if (k.failed())
        f = k.fault();
    return !k.failed();
}

bool overlap(const Place& a, const Place& b)
{
    return a.table == b.table && a.address < b.address + b.count && b.address < a.address + a.count;
}

std::string describe(const Fault& f, const std::string& file)
{
    std::string s = file + ":" + std::to_string(f.line) + ":";
    if (!f.section.empty())
        s += " [" + f.section + "]";
    if (!f.key.empty())
        s += " " + f.key;
    return s + ": " + f.what;
}

}  // namespace

bool parseMapping(std::string_view text, const std::string& file, Mapping& out, std::string& error)
{
    std::vector<Section> sections;
    Fault f;
    int lastLine = 0;
    auto failWith = [&](const Fault& fault) {
        error = describe(fault, file);
        return false;
    };
    if (!readSections(text, sections, lastLine, f))
        return failWith(f);
    Mapping m;
    std::array<bool, VarCount> seen{};
    bool plcSeen = false;
    for (Section& s : sections) {
        if (s.name == PlcSection) {
            plcSeen = true;
            if (!readPlc(s, m.plc, f))
                return failWith(f);
            continue;
        }
        auto it = std::find_if(PlantVariables.begin(), PlantVariables.end(),
                               [&](const PlantVariable& v) { return s.name == v.name; });
        if (it == PlantVariables.end())
            return failWith(
                {s.line, s.name, "", "no such section: [plc] or one of the ten variables' names"});
        const std::size_t i = static_cast<std::size_t>(it->var);
        seen[i] = true;
        if (!readPlace(s, it->var, m.places[i], f))
            return failWith(f);
    }
    if (!plcSeen)
        return failWith({lastLine, PlcSection, "", "missing: the PLC's server and unit"});
    for (const PlantVariable& v : PlantVariables) {
        if (!seen[static_cast<std::size_t>(v.var)])
            return failWith({lastLine, v.name, "", "missing: each of the ten variables is mapped"});
    }
    // What the bridge writes must not land on what it reads.
    for (const Place& mark : m.places) {
        if (!isMark(mark.var))
            continue;
        for (const Place& other : m.places) {
            if (&other != &mark && overlap(mark, other))
                return failWith(
                    {mark.line, varName(mark.var), "address",
                     std::string("its registers overlap those of [") + varName(other.var) + "]"});
        }
    }
    out = m;
    return true;
}

bool loadMapping(const std::string& path, Mapping& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ":0: cannot be read: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = path + ":0: cannot be read: " + std::strerror(errno);
        return false;
    }
    return parseMapping(text.str(), path, out, error);
}

std::optional<double> decodeNumber(const Place& place, const std::uint16_t* registers)
{
    double raw = 0;
    switch (place.form) {
    case Form::Int16: raw = static_cast<std::int16_t>(registers[0]); break;
    case Form::Uint16: raw = registers[0]; break;
    case Form::Float32: {
        const std::uint32_t high =
            place.wordOrder == Order::HighFirst ? registers[0] : registers[1];
        const std::uint32_t low = place.wordOrder == Order::HighFirst ? registers[1] : registers[0];
        const std::uint32_t bits = high << 16 | low;
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        raw = f;
        break;
    }
    case Form::Bit: raw = registers[0] != 0; break;
    case Form::Text: return std::nullopt;
    }
    const double value = raw * place.scale + place.offset;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string decodeText(const Place& place, const std::uint16_t* registers)
{
    std::string out;
    for (int i = 0; i < place.count; ++i) {
        const char high = static_cast<char>(registers[i] >> 8);
        const char low = static_cast<char>(registers[i] & 0xFF);
        const char first = place.byteOrder == Order::HighFirst ? high : low;
        const char second = place.byteOrder == Order::HighFirst ? low : high;
        if (first == '\0')
            break;
        out += first;
        if (second == '\0')
            break;
        out += second;
    }
    return out;
}

void encodeText(const Place& place, std::string_view bytes, std::uint16_t* registers)
{
    // A PLC's program may look for the terminator: the run always ends with one.
    bytes = bytes.substr(0, static_cast<std::size_t>(place.count) * 2 - 1);
    for (int i = 0; i < place.count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 2;
        const auto first = static_cast<std::uint16_t>(
            at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0);
        const auto second = static_cast<std::uint16_t>(
            at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0);
        registers[i] = place.byteOrder == Order::HighFirst
            ? static_cast<std::uint16_t>(first << 8 | second)
            : static_cast<std::uint16_t>(second << 8 | first);
    }
}

std::optional<std::uint8_t> toByte(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= 0 && r <= 255))
        return std::nullopt;
    return static_cast<std::uint8_t>(r);
}

const char* tableName(Table table) { return TableNames[static_cast<std::size_t>(table)]; }

}  // namespace konsivo::bridge
