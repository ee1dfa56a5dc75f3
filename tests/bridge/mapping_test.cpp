// The bridge's mapping file and the forms of the PLC's registers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bridge/mapping.h"

namespace konsivo::bridge {
namespace {

// A complete mapping, one section a line group; the line numbers matter to the cases below.
const char* const Base = R"([plc]
server = modbus-tcp://plc.local:1502
unit = 3
[GI_Mixer1_on]
table = discrete_input
address = 7
[W_Consistency_Degree]
table = input
address = 0
form = int16
[G_Mixer1_Consistency_Display]
table = holding
address = 1
form = uint16
scale = 0.1
offset = -5
[G_Mixer1_Order_Code]
table = holding
address = 10
form = text
length = 4
[G_Mixer1_Recipe_Code]
table = holding
address = 14
form = text
length = 4
[G_Mixer1_Batch_State]
table = holding
address = 18
form = text
length = 4
[G_Mixer1_Batch_Volume]
table = input
address = 22
form = text
length = 4
byte_order = low_first
[W_Consistency_T1]
table = holding
address = 200
form = text
length = 8
[W_Consistency_T2]
table = holding
address = 208
form = text
length = 8
[W_Consistency_T3]
table = holding
address = 216
form = text
length = 8
)";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BridgeMapping, ReadsEveryKeyOfTheBase)
{
    Mapping m;
    std::string error;
    ASSERT_TRUE(parseMapping(Base, "t.ini", m, error)) << error;
    EXPECT_EQ(m.plc.host, "plc.local");
    EXPECT_EQ(m.plc.port, 1502);
    EXPECT_EQ(m.plc.unit, 3);
    EXPECT_EQ(m.plc.pollMs, 50);  // the defaults
    EXPECT_EQ(m.plc.timeoutMs, 500);
    const Place& on = m.place(Var::GI_Mixer1_on);
    EXPECT_EQ(on.table, Table::DiscreteInput);
    EXPECT_EQ(on.address, 7);
    EXPECT_EQ(on.form, Form::Bit);
    const Place& shown = m.place(Var::G_Mixer1_Consistency_Display);
    EXPECT_EQ(shown.form, Form::Uint16);
    EXPECT_DOUBLE_EQ(shown.scale, 0.1);
    EXPECT_DOUBLE_EQ(shown.offset, -5);
    EXPECT_EQ(shown.line, 11);
    const Place& volume = m.place(Var::G_Mixer1_Batch_Volume);
    EXPECT_EQ(volume.table, Table::Input);
    EXPECT_EQ(volume.count, 4);
    EXPECT_EQ(volume.byteOrder, Order::LowFirst);
    EXPECT_EQ(m.place(Var::W_Consistency_T3).address, 216);
}

// The example the package installs is the one commissioning starts from: it must parse and say
// what the README says it says.
TEST(BridgeMapping, TheInstalledExampleMapsThePlantAsDocumented)
{
    Mapping m;
    std::string error;
    ASSERT_TRUE(parseMapping(fileText(KONSIVO_SOURCE_DIR "/packaging/konsivo-bridge.example.ini"),
                             "example", m, error))
        << error;
    EXPECT_EQ(m.plc.host, "127.0.0.1");
    EXPECT_EQ(m.plc.port, 502);
    EXPECT_EQ(m.plc.unit, 1);
    EXPECT_EQ(m.plc.pollMs, 50);
    struct Row {
        Var var;
        Table table;
        int address;
        int count;
        Form form;
    };
    const Row rows[] = {
        {Var::GI_Mixer1_on, Table::Coil, 0, 1, Form::Bit},
        {Var::W_Consistency_Degree, Table::Holding, 0, 1, Form::Uint16},
        {Var::G_Mixer1_Consistency_Display, Table::Holding, 1, 2, Form::Float32},
        {Var::G_Mixer1_Order_Code, Table::Holding, 10, 32, Form::Text},
        {Var::G_Mixer1_Recipe_Code, Table::Holding, 42, 32, Form::Text},
        {Var::G_Mixer1_Batch_State, Table::Holding, 74, 32, Form::Text},
        {Var::G_Mixer1_Batch_Volume, Table::Holding, 106, 32, Form::Text},
        {Var::W_Consistency_T1, Table::Holding, 200, 32, Form::Text},
        {Var::W_Consistency_T2, Table::Holding, 232, 32, Form::Text},
        {Var::W_Consistency_T3, Table::Holding, 264, 32, Form::Text},
    };
    for (const Row& r : rows) {
        const Place& p = m.place(r.var);
        SCOPED_TRACE(varName(r.var));
        EXPECT_EQ(p.table, r.table);
        EXPECT_EQ(p.address, r.address);
        EXPECT_EQ(p.count, r.count);
        EXPECT_EQ(p.form, r.form);
        EXPECT_EQ(p.wordOrder, Order::HighFirst);
        EXPECT_EQ(p.byteOrder, Order::HighFirst);
    }
}

// The lines that say something: no comment, no blank.
std::vector<std::string> keyLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != ';' && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

// The README shows the example without its comments; the two must not drift apart.
TEST(BridgeMapping, TheReadmeShowsTheInstalledExample)
{
    const std::string readme = fileText(KONSIVO_SOURCE_DIR "/README.md");
    const std::size_t section = readme.find("## A plant on Modbus TCP");
    ASSERT_NE(section, std::string::npos);
    const std::size_t open = readme.find("```ini\n", section);
    ASSERT_NE(open, std::string::npos);
    const std::size_t close = readme.find("```\n", open + 7);
    ASSERT_NE(close, std::string::npos);
    const std::string shown = readme.substr(open + 7, close - open - 7);
    EXPECT_EQ(keyLines(shown),
              keyLines(fileText(KONSIVO_SOURCE_DIR "/packaging/konsivo-bridge.example.ini")));
}

TEST(BridgeMapping, AcceptsCommentsBlanksCarriageReturnsAndServerForms)
{
    struct Case {
        const char* note;
        std::string text;
        std::string host;
        int port;
    };
    const Case cases[] = {
        {"comments and blank lines",
         replaced(Base, "unit = 3\n", "; the unit\n\n# and again\nunit = 3   ; trailing\n"),
         "plc.local", 1502},
        {"CRLF and a byte order mark",
         "\xEF\xBB\xBF" +
             [] {
                 std::string s = Base;
                 std::string out;
                 for (char c : s)
                     out += c == '\n' ? std::string("\r\n") : std::string(1, c);
                 return out;
             }(),
         "plc.local", 1502},
        {"port left out", replaced(Base, "plc.local:1502", "10.0.0.9"), "10.0.0.9", 502},
        {"IPv6", replaced(Base, "plc.local:1502", "[fd00::5]:503"), "fd00::5", 503},
        {"scheme in capitals", replaced(Base, "modbus-tcp", "MODBUS-TCP"), "plc.local", 1502},
    };
    for (const Case& c : cases) {
        Mapping m;
        std::string error;
        EXPECT_TRUE(parseMapping(c.text, "t.ini", m, error)) << c.note << ": " << error;
        EXPECT_EQ(m.plc.host, c.host) << c.note;
        EXPECT_EQ(m.plc.port, c.port) << c.note;
    }
}

// A bad mapping is one line naming the file, the line and the key. Each case is the base with one
// text replaced, or a text of its own where the fault is something added.
TEST(BridgeMapping, EachFaultNamesFileLineAndKey)
{
    struct Case {
        const char* note;
        std::string text;
        std::string message;  // the whole line
    };
    struct Replacement {
        const char* note;
        const char* from;  // in the base
        const char* to;
        const char* message;  // the whole line
    };
    const Replacement replacements[] = {
        {"unknown scheme", "modbus-tcp://", "http://",
         "t.ini:2: [plc] server: takes modbus-tcp://HOST:PORT, not \"http://plc.local:1502\""},
        {"port out of range", ":1502", ":70000",
         "t.ini:2: [plc] server: takes a port from 1 to 65535: \"modbus-tcp://plc.local:70000\""},
        {"no host", "plc.local:1502", ":1502",
         "t.ini:2: [plc] server: names no host: \"modbus-tcp://:1502\""},
        {"unit not a number", "unit = 3", "unit = three",
         "t.ini:3: [plc] unit: takes a whole number from 0 to 255, not \"three\""},
        {"poll too fast", "unit = 3", "unit = 3\npoll_ms = 5",
         "t.ini:4: [plc] poll_ms: takes a whole number from 10 to 60000, not \"5\""},
        {"back-off upside down", "unit = 3",
         "unit = 3\nreconnect_min_ms = 900\nreconnect_max_ms = 800",
         "t.ini:5: [plc] reconnect_max_ms: is less than reconnect_min_ms (900)"},
        {"server missing", "server = modbus-tcp://plc.local:1502\n", "",
         "t.ini:1: [plc] server: missing"},
        {"a typo'd key", "offset = -5", "ofset = -5",
         "t.ini:16: [G_Mixer1_Consistency_Display] ofset: no such key in this section"},
        {"a key twice", "address = 7", "address = 7\naddress = 8",
         "t.ini:7: [GI_Mixer1_on] address: the key comes twice (first on line 6)"},
        {"a register for the mixer", "table = discrete_input", "table = holding",
         "t.ini:5: [GI_Mixer1_on] table: takes coil or discrete_input, not \"holding\""},
        {"a coil for the degree", "table = input\naddress = 0", "table = coil\naddress = 0",
         "t.ini:8: [W_Consistency_Degree] table: takes holding or input, not \"coil\""},
        {"unknown form", "form = int16", "form = int32",
         "t.ini:10: [W_Consistency_Degree] form: takes int16, uint16 or float32, not \"int32\""},
        {"form missing", "form = int16\n", "", "t.ini:7: [W_Consistency_Degree] form: missing"},
        {"a word order for one register", "form = int16", "form = int16\nword_order = low_first",
         "t.ini:11: [W_Consistency_Degree] word_order: only a float32 (two registers) has a word "
         "order"},
        {"bad word order", "form = uint16", "form = float32\nword_order = big",
         "t.ini:15: [G_Mixer1_Consistency_Display] word_order: takes high_first or low_first, not "
         "\"big\""},
        {"scale zero", "scale = 0.1", "scale = 0",
         "t.ini:15: [G_Mixer1_Consistency_Display] scale: a scale of 0 would hide every value"},
        {"scale not finite", "scale = 0.1", "scale = inf",
         "t.ini:15: [G_Mixer1_Consistency_Display] scale: takes a finite number such as 0.1, not "
         "\"inf\""},
        {"address past the table", "address = 7", "address = 65536",
         "t.ini:6: [GI_Mixer1_on] address: takes a whole number from 0 to 65535, not \"65536\""},
        {"a run past the end", "address = 10\n", "address = 65534\n",
         "t.ini:19: [G_Mixer1_Order_Code] address: its 4 registers run past 65535"},
        {"a text too long for a value", "length = 4\n", "length = 33\n",
         "t.ini:21: [G_Mixer1_Order_Code] length: takes a whole number from 1 to 32, not \"33\""},
        {"length missing", "form = text\nlength = 4\n[G_Mixer1_Recipe_Code]",
         "form = text\n[G_Mixer1_Recipe_Code]", "t.ini:17: [G_Mixer1_Order_Code] length: missing"},
        {"a mark in input registers", "table = holding\naddress = 208",
         "table = input\naddress = 208",
         "t.ini:44: [W_Consistency_T2] table: takes holding, not \"input\""},
        {"a mark over a read variable", "address = 216", "address = 20",
         "t.ini:48: [W_Consistency_T3] address: its registers overlap those of "
         "[G_Mixer1_Batch_State]"},
        {"two marks on one run", "address = 208", "address = 204",
         "t.ini:38: [W_Consistency_T1] address: its registers overlap those of [W_Consistency_T2]"},
        {"a variable missing",
         "[W_Consistency_T3]\ntable = holding\naddress = 216\nform = text\nlength = 8\n", "",
         "t.ini:47: [W_Consistency_T3]: missing: each of the ten variables is mapped"},
        {"a line without =", "unit = 3", "unit 3",
         "t.ini:3: [plc] unit 3: not a \"key = value\" line"},
        {"an open section header", "[GI_Mixer1_on]", "[GI_Mixer1_on",
         "t.ini:4: [GI_Mixer1_on: a section header is [NAME]"},
    };
    std::vector<Case> cases;
    for (const Replacement& r : replacements)
        cases.push_back({r.note, replaced(Base, r.from, r.to), r.message});
    const Case added[] = {
        {"a variable left out", Base + std::string("[unknown]\n"),
         "t.ini:53: [unknown]: no such section: [plc] or one of the ten variables' names"},
        {"a section twice", Base + std::string("[plc]\n"),
         "t.ini:53: [plc]: the section comes twice (first on line 1)"},
        {"a key before any section", "unit = 1\n" + std::string(Base),
         "t.ini:1: unit: a key before the first section"},
    };
    cases.insert(cases.end(), std::begin(added), std::end(added));
    for (const Case& c : cases) {
        Mapping m;
        std::string error;
        EXPECT_FALSE(parseMapping(c.text, "t.ini", m, error)) << c.note;
        EXPECT_EQ(error, c.message) << c.note;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.note;
    }
}

TEST(BridgeMapping, AFileThatCannotBeReadIsLineZero)
{
    Mapping m;
    std::string error;
    EXPECT_FALSE(loadMapping("/nonexistent/bridge.ini", m, error));
    EXPECT_EQ(error.rfind("/nonexistent/bridge.ini:0: cannot be read: ", 0), 0u) << error;
}

Place numberPlace(Form form, double scale = 1, double offset = 0, Order words = Order::HighFirst)
{
    Place p;
    p.form = form;
    p.count = form == Form::Float32 ? 2 : 1;
    p.scale = scale;
    p.offset = offset;
    p.wordOrder = words;
    return p;
}

TEST(BridgeRegisters, NumbersInTheirForms)
{
    struct Case {
        const char* note;
        Place place;
        std::vector<std::uint16_t> registers;
        double expected;
    };
    const Case cases[] = {
        {"uint16 as is", numberPlace(Form::Uint16), {57}, 57},
        {"uint16 above the signed range", numberPlace(Form::Uint16), {0xFFFF}, 65535},
        {"int16 negative", numberPlace(Form::Int16), {0xFFFF}, -1},
        {"int16 lowest", numberPlace(Form::Int16), {0x8000}, -32768},
        {"tenths", numberPlace(Form::Uint16, 0.1), {575}, 57.5},
        {"scale then offset", numberPlace(Form::Int16, 0.5, 10), {0xFFFC}, 8},  // -4 * 0.5 + 10
        // 57.25f is 0x42650000.
        {"float32 high word first", numberPlace(Form::Float32), {0x4265, 0x0000}, 57.25},
        {"float32 low word first",
         numberPlace(Form::Float32, 1, 0, Order::LowFirst),
         {0x0000, 0x4265},
         57.25},
        // 1.1f is 0x3F8CCCCD: both halves matter.
        {"float32 both halves", numberPlace(Form::Float32), {0x3F8C, 0xCCCD}, double(1.1f)},
        {"float32 scaled", numberPlace(Form::Float32, 2, -1), {0xC040, 0x0000}, -7},  // -3
    };
    for (const Case& c : cases) {
        const std::optional<double> got = decodeNumber(c.place, c.registers.data());
        ASSERT_TRUE(got.has_value()) << c.note;
        EXPECT_EQ(*got, c.expected) << c.note;
    }
}

TEST(BridgeRegisters, AFloatThatIsNoNumberGivesNothing)
{
    const std::uint16_t nan[] = {0x7FC0, 0x0000};
    const std::uint16_t inf[] = {0x7F80, 0x0000};
    const std::uint16_t big[] = {0x7F7F, 0xFFFF};  // finite, but not once scaled by 1e300
    EXPECT_FALSE(decodeNumber(numberPlace(Form::Float32), nan));
    EXPECT_FALSE(decodeNumber(numberPlace(Form::Float32), inf));
    EXPECT_TRUE(decodeNumber(numberPlace(Form::Float32), big));
    EXPECT_FALSE(decodeNumber(numberPlace(Form::Float32, 1e300), big));
}

TEST(BridgeRegisters, ADegreeIsAWholeByte)
{
    struct Case {
        double value;
        std::optional<std::uint8_t> expected;
    };
    const Case cases[] = {
        {0, 0},
        {2, 2},
        {128, 128},
        {255, 255},
        {1.4, 1},
        {1.6, 2},
        {2.5, 2},  // ties to even
        {3.5, 4},
        {-0.4, 0},
        {-1, std::nullopt},
        {255.5, std::nullopt},
        {256, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toByte(c.value), c.expected) << c.value;
}

Place textPlace(int count, Order bytes)
{
    Place p;
    p.form = Form::Text;
    p.count = count;
    p.byteOrder = bytes;
    return p;
}

TEST(BridgeRegisters, TextsInEitherByteOrder)
{
    struct Case {
        const char* note;
        Place place;
        std::vector<std::uint16_t> registers;
        std::string expected;
    };
    const Case cases[] = {
        {"high byte first", textPlace(3, Order::HighFirst), {0x4142, 0x4344, 0x0000}, "ABCD"},
        {"low byte first", textPlace(3, Order::LowFirst), {0x4241, 0x4443, 0x0000}, "ABCD"},
        {"ends in a register's second byte",
         textPlace(3, Order::HighFirst),
         {0x4142, 0x4300, 0x4445},
         "ABC"},
        {"ends in a register's second byte, low first",
         textPlace(3, Order::LowFirst),
         {0x4241, 0x0043, 0x4544},
         "ABC"},
        {"fills the run, no terminator", textPlace(2, Order::HighFirst), {0x4142, 0x4344}, "ABCD"},
        {"empty", textPlace(2, Order::HighFirst), {0x0041, 0x4243}, ""},
        {"degree sign kept as its byte",
         textPlace(4, Order::HighFirst),
         {0x3537, 0xB02F, 0x3330, 0x7300},
         "57\xB0/30s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeText(c.place, c.registers.data()), c.expected) << c.note;
}

TEST(BridgeRegisters, AMarkTextIsPaddedCutAndTerminated)
{
    struct Case {
        const char* note;
        Place place;
        std::string text;
        std::vector<std::uint16_t> expected;
    };
    const Case cases[] = {
        {"padded with zeros", textPlace(4, Order::HighFirst), "57\xB0", {0x3537, 0xB000, 0, 0}},
        {"low byte first", textPlace(3, Order::LowFirst), "ABC", {0x4241, 0x0043, 0}},
        {"cut to keep a terminator", textPlace(2, Order::HighFirst), "ABCDEF", {0x4142, 0x4300}},
        {"empty clears the run", textPlace(2, Order::HighFirst), "", {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> got(c.expected.size(), 0xEEEE);
        encodeText(c.place, c.text, got.data());
        EXPECT_EQ(got, c.expected) << c.note;
    }
    // What is written reads back, in both orders, as the longest text the run keeps.
    for (Order o : {Order::HighFirst, Order::LowFirst}) {
        const Place p = textPlace(32, o);
        const std::string text(63, 'x');
        std::uint16_t registers[32];
        encodeText(p, text + "y", registers);
        EXPECT_EQ(decodeText(p, registers), text);
    }
}

}  // namespace
}  // namespace konsivo::bridge
