#include "platform/ini.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "support/temp_dir.h"

namespace konsivo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// KONSIVO_SOURCE_DIR has to be defined when this is compiled. A wrong path does not raise an
// error: the read just gives the default, so the rows that expect a real value are the ones that
// prove a fixture was found.
std::string fixture(const std::string& name)
{
    return std::string(KONSIVO_SOURCE_DIR) + "/tests/platform/ini_fixtures/" + name;
}

// Serves both as the default handed to iniReadString and as what lookup() gives for no entry. It
// must therefore never be the real value of a key under test, or found and not found would look
// alike.
constexpr const char* Missing = "<default>";

struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;  // Missing: the default comes back
};

// Covers pairs of quotes, comments, blanks, duplicate sections and line ends. Quotes go only as a
// matching pair around the whole value: \"a' keeps both characters, and a \"b\" c keeps its inner
// ones. A semicolon starts a comment at the start of a line, blanks before it allowed, but after a
// value it is part of that value, as in "12 ; not a comment".
TEST(IniRead, FollowsTheProfileRules)
{
    const ReadCase cases[] = {
        {"quoted_values.ini", "General", "Double", "C:\\Plant\\status.sta"},
        {"quoted_values.ini", "General", "Single", "with blanks inside"},
        {"quoted_values.ini", "General", "Unmatched", "\"open only"},
        {"quoted_values.ini", "General", "Mixed", "\"a'"},
        {"quoted_values.ini", "General", "Inner", "a \"b\" c"},
        {"quoted_values.ini", "General", "Bare", "\""},  // one quote is no pair
        {"comments_and_blanks.ini", "S_Consistency", "S1", Missing},  // commented out
        {"comments_and_blanks.ini", "S_Consistency", "; indented comment", Missing},
        {"comments_and_blanks.ini", "S_Consistency", "S2", "12 ; not a comment"},
        {"comments_and_blanks.ini", "S_Consistency", "S3", "33"},
        {"comments_and_blanks.ini", "S_Consistency", "S4", "44"},  // tabs are blanks too
        {"comments_and_blanks.ini", "S_Consistency", "no equals sign here", Missing},
        {"comments_and_blanks.ini", "", "Orphan", Missing},  // before any section
        {"comments_and_blanks.ini", "S_Consistency", "Left", Missing},  // another section's key
        {"comments_and_blanks.ini", "Position", "left", "7"},
        {"duplicate_sections.ini", "General", "StatusFilePath", "first"},  // the first one wins
        {"duplicate_sections.ini", "general", "settingspath", Missing},  // only the first counts
        {"lf_line_ends.ini", "General", "SettingsPath", "k-settings.ini"},
        {"lf_line_ends.ini", "Position", "Left", "120"},
        {"no_final_line_end.ini", "Position", "Top", "80"},
        {"does_not_exist.ini", "General", "StatusFilePath", Missing},
    };
    for (const ReadCase& c : cases) {
        std::string got = iniReadString(fixture(c.file), c.section, c.key, Missing);
        EXPECT_EQ(got, c.expected) << c.file << " [" << c.section << "] " << c.key;
    }
}

// A read from text in memory, so that the line ends of each case can be seen in the table itself.
struct TextReadCase {
    const char* note;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // Missing: no such entry
};

// Folds the found flag and the value into one string, so that a table needs a single expected
// column. An entry that exists but is empty gives "" and not Missing.
std::string lookup(std::string_view text, std::string_view section, std::string_view key)
{
    std::string value;
    return iniLookup(text, section, key, value) ? value : Missing;
}

// CR, LF and CR LF each end a line, also when mixed in one text. In
// "[S]\\r\\nk=1\\r\\r\\nm=2\\r\\n" the first CR after k=1 ends that line and the CR LF after it
// ends a blank one, so m is still found in S. Section names are compared without regard to case or
// to blanks just inside the brackets, and this decides which of two sections is the first.
TEST(IniRead, LineEndsSectionBlanksAndDuplicateSections)
{
    const TextReadCase cases[] = {
        {"CR only", "[S]\rk=1\rm=2\r", "S", "m", "2"},
        {"CR only, first key", "[S]\rk=1\rm=2\r", "S", "k", "1"},
        {"CR only, no final line end", "[S]\rk=1\rm=2", "S", "m", "2"},
        {"a CR ends the value, the next line is an entry of its own", "[S]\rk=a\rb=2", "S", "k",
         "a"},
        {"a header ended by CR", "[S]\r[T]\rk=1\r", "S", "k", Missing},
        {"the section after it", "[S]\r[T]\rk=1\r", "T", "k", "1"},
        {"mixed, CR line", "[S]\r\nk=1\rm=2\n[T]\rk=3\r\n", "S", "m", "2"},
        {"mixed, after an LF", "[S]\r\nk=1\rm=2\n[T]\rk=3\r\n", "T", "k", "3"},
        {"CR before CR LF ends a line and leaves a blank one", "[S]\r\nk=1\r\r\nm=2\r\n", "S", "m",
         "2"},
        {"LF then CR", "[S]\n\rk=1", "S", "k", "1"},
        {"CR LF", "[S]\r\nk=1\r\nm=2\r\n", "S", "k", "1"},
        {"blanks around the name in the brackets", "[ General ]\r\nStatus=1\r\n", "General",
         "Status", "1"},
        {"a blank after the name", "[General ]\r\nStatus=1\r\n", "general", "Status", "1"},
        {"a tab before the name", "[\tGeneral]\r\nStatus=1\r\n", "General", "Status", "1"},
        {"blanks outside and inside", "  [ general ]  \rStatus=1\r", "General", "Status", "1"},
        {"a blank inside the name counts", "[Gen eral]\r\nStatus=1\r\n", "General", "Status",
         Missing},
        {"the first of two sections of a name", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\na=3\r\n", "S",
         "a", "1"},
        {"a key only in the second is not read", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\na=3\r\n", "S",
         "b", Missing},
        {"the second is the first once blanks are ignored", "[ S ]\r\n[S]\r\nb=2\r\n", "S", "b",
         Missing},
    };
    for (const TextReadCase& c : cases)
        EXPECT_EQ(lookup(c.text, c.section, c.key), c.expected) << c.note;
}

// The trimming belongs to the default, whichever part is missing: the key, the section or the
// file. "abc \\t " comes back as "abc", and a default of nothing but blanks as an empty string. A
// key that is present, even with an empty value, keeps the default out altogether.
TEST(IniRead, ADefaultLosesItsTrailingBlanks)
{
    TempDir dir;
    std::string path = dir.file("k.ini");
    writeFile(path, "[General]\r\nPresent=x\r\nEmpty=\r\n");
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* defaultValue;
        const char* expected;
    };
    const Case cases[] = {
        {"k.ini", "General", "Missing", "abc  ", "abc"},
        {"k.ini", "General", "Missing", "abc \t ", "abc"},
        {"k.ini", "General", "Missing", "  a b", "  a b"},  // leading and inner blanks stay
        {"k.ini", "General", "Missing", " \t ", ""},
        {"k.ini", "Nowhere", "Present", "d  ", "d"},
        {"none.ini", "General", "Present", "d \t", "d"},
        {"k.ini", "General", "Present", "d  ", "x"},
        {"k.ini", "General", "Empty", "d  ", ""},  // an empty value is not a missing key
    };
    for (const Case& c : cases)
        EXPECT_EQ(iniReadString(dir.file(c.file), c.section, c.key, c.defaultValue), c.expected)
            << c.file << " [" << c.section << "] " << c.key << " default \"" << c.defaultValue
            << '"';
}

TEST(IniRead, CutsAStringAt1023Characters)
{
    TempDir dir;
    std::string longValue(1100, 'x');
    // Index 1022 is the 1023rd character, the last one that may stay. With an 'x' everywhere else,
    // a cut one place earlier or later ends in 'x' and fails on back() as well as on size().
    longValue[1022] = 'L';
    writeFile(dir.file("long.ini"), "[General]\r\nSettingsPath=" + longValue + "\r\n");
    std::string got = iniReadString(dir.file("long.ini"), "General", "SettingsPath", "");
    EXPECT_EQ(got.size(), 1023u);
    EXPECT_EQ(got.back(), 'L');
}

// When valid is false, value is not looked at; the loop expects the number it started with
// instead.
struct IntegerCase {
    const char* text;
    bool valid;
    std::int32_t value;
};

// Decimal and hexadecimal have different limits. Decimal must fit a signed 32-bit number, so
// 2147483648 is refused, while $80000000 is taken as a bit pattern and gives INT32_MIN.
// Hexadecimal may have eight digits after its leading zeros: $0000000010 is 16, but $100000000 has
// nine and is refused. A minus sign applies after the digits are read, so -$10 is -16.
TEST(IniInteger, ReadsProfileIntegerSyntax)
{
    const IntegerCase cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"+42", true, 42},
        {"-17", true, -17},
        {"   8", true, 8},  // leading blanks
        {"\t12", true, 12},  // a tab is a blank here too
        {" \t 8", true, 8},
        {"\v8", false, 0},  // no other character is skipped
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},  // out of range
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"0X1F", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},  // the bit pattern is kept
        {"$80000000", true, INT32_MIN},
        {"0x7FFFFFFF", true, INT32_MAX},
        {"$000000001", true, 1},  // leading zeros carry no value
        {"$0000000010", true, 16},
        {"0x00000000FFFFFFFF", true, -1},
        {"-$000000001", true, -1},
        {"$100000000", false, 0},  // nine significant digits
        {"$00000000100000000", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"$G", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
        {"12 ", false, 0},  // trailing blanks are not digits
        {"x1F", false, 0},
        {"- 5", false, 0},
    };
    for (const IntegerCase& c : cases) {
        // A number no case expects, so that a parse that fails but still writes to value is
        // caught.
        std::int32_t value = 12345;
        bool valid = parseProfileInteger(c.text, value);
        EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
        EXPECT_EQ(value, c.valid ? c.value : 12345) << '"' << c.text << '"';
    }
}

// The value passes through the string rules first and the integer rules second. For S1 the blanks
// around -5 are gone before parsing, which matters because the parser itself refuses trailing
// blanks. For S7 the quotes keep the tab in the string, and the parser then skips it.
TEST(IniInteger, AnythingElseReadsAsTheDefault)
{
    TempDir dir;
    std::string path = dir.file("k.ini");
    writeFile(
        path,
        "[S_Consistency]\r\nS1=  -5  \r\nS2=\r\nS3=ten\r\nS4=$ff\r\nS5=\"7\"\r\nS7=\"\t12\"\r\n");
    EXPECT_EQ(iniReadInteger(path, "S_Consistency", "S1", 99), -5);
    EXPECT_EQ(iniReadInteger(path, "S_Consistency", "S2", 99), 99);  // empty
    EXPECT_EQ(iniReadInteger(path, "S_Consistency", "S3", 99), 99);
    EXPECT_EQ(iniReadInteger(path, "S_Consistency", "S4", 99), 255);
    EXPECT_EQ(iniReadInteger(path, "S_Consistency", "S5", 99), 7);  // quotes go first
    // The text above has no S6, so this is the missing key, next to the empty S2 and the
    // unreadable S3.
    EXPECT_EQ(iniReadInteger(path, "S_Consistency", "S6", 99), 99);
    EXPECT_EQ(iniReadInteger(path, "S_Consistency", "S7", 99), 12);  // the tab inside the quotes
    EXPECT_EQ(iniReadInteger(dir.file("none.ini"), "S_Consistency", "S1", -3), -3);
}

// before and after are whole texts, so a change to any other line of the file shows up too.
struct WriteCase {
    const char* note;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// A key that is found has its value replaced in place, along with the blanks after it; the key's
// spelling and the blanks before the value stay. A key that is not found goes after the last
// non-blank line of the first section of that name, and a missing section goes to the end of the
// text. If the line before the new one has no end, it gets a CR LF first: "Left=5" becomes
// "Left=5\\r\\nTop=7\\r\\n".
TEST(IniWrite, ChangesOnlyWhatItMust)
{
    const WriteCase cases[] = {
        {"value replaced where it stands, other lines byte for byte",
         "; keep me\r\n[General]\r\nStatus=1\r\nOther = x \r\n", "general", "STATUS", "2",
         "; keep me\r\n[General]\r\nStatus=2\r\nOther = x \r\n"},
        {"the key's spelling and the blanks around = stay", "[General]\r\n  status =  1   \r\n",
         "General", "Status", "3", "[General]\r\n  status =  3\r\n"},
        {"an LF line keeps its LF", "[Position]\nLeft=1\nTop=2\n", "Position", "Left", "300",
         "[Position]\nLeft=300\nTop=2\n"},
        {"new key at the end of its section, before the blank line",
         "[S_Consistency]\r\nS1=1\r\n\r\n[Position]\r\nLeft=5\r\n", "S_Consistency", "CountFile",
         "1", "[S_Consistency]\r\nS1=1\r\nCountFile=1\r\n\r\n[Position]\r\nLeft=5\r\n"},
        {"new key in an empty section goes under its header", "[General]\r\n[Position]\r\n",
         "General", "Status", "1", "[General]\r\nStatus=1\r\n[Position]\r\n"},
        {"new key in the last section, which has no final line end", "[Position]\r\nLeft=5",
         "Position", "Top", "7", "[Position]\r\nLeft=5\r\nTop=7\r\n"},
        {"new section appended without a blank line", "[General]\r\nStatusFilePath=s\r\n",
         "Position", "Left", "100", "[General]\r\nStatusFilePath=s\r\n[Position]\r\nLeft=100\r\n"},
        {"new section after a last line without line end", "[General]\r\nA=1", "Position", "Left",
         "100", "[General]\r\nA=1\r\n[Position]\r\nLeft=100\r\n"},
        {"empty file", "", "General", "Status", "4", "[General]\r\nStatus=4\r\n"},
        {"a commented-out key is not the key", "[General]\r\n;Status=1\r\n", "General", "Status",
         "2", "[General]\r\n;Status=1\r\nStatus=2\r\n"},
        {"the first of two duplicate keys is written", "[General]\r\nStatus=1\r\nStatus=9\r\n",
         "General", "Status", "2", "[General]\r\nStatus=2\r\nStatus=9\r\n"},
        {"a key only in the second of two sections of a name goes into the first; the second stays",
         "[General]\r\nA=1\r\n[X]\r\n[general]\r\nStatus=1\r\n", "General", "Status", "2",
         "[General]\r\nA=1\r\nStatus=2\r\n[X]\r\n[general]\r\nStatus=1\r\n"},
    };
    for (const WriteCase& c : cases)
        EXPECT_EQ(iniUpdatedText(c.before, c.section, c.key, c.value), c.after) << c.note;
}

// Lines already there keep the end they have, and added lines get CR LF whatever the rest uses. In
// "[S]\\rk=1\\r\\r[T]\\rx=1\\r" the new n=5 goes in after the CR of k=1 with its own CR LF, and
// the lone CR of the blank line follows it. Taking a CR before CR LF as part of the value would
// lose a line on replacing.
TEST(IniWrite, EveryLineEndEndsALineAndStays)
{
    const WriteCase cases[] = {
        {"CR only: the value replaced, no second entry", "[S]\rk=1\rm=2\r", "S", "k", "9",
         "[S]\rk=9\rm=2\r"},
        {"CR only: a new key after the last non-blank line, in CR LF", "[S]\rk=1\r\r[T]\rx=1\r",
         "S", "n", "5", "[S]\rk=1\rn=5\r\n\r[T]\rx=1\r"},
        {"CR only: a new section after a last line ended by CR", "[S]\rk=1\r", "T", "x", "1",
         "[S]\rk=1\r[T]\r\nx=1\r\n"},
        {"CR only: a last line without line end gets one", "[S]\rk=1", "S", "m", "2",
         "[S]\rk=1\r\nm=2\r\n"},
        {"mixed: the CR line keeps its CR", "[S]\r\nk=1\rm=2\n", "S", "k", "7",
         "[S]\r\nk=7\rm=2\n"},
        {"mixed: the LF line keeps its LF", "[S]\r\nk=1\rm=2\n", "S", "m", "3",
         "[S]\r\nk=1\rm=3\n"},
        {"mixed: a value's trailing blanks go, its line end stays", "[S]\nk = 1 \t\rm=2", "S", "k",
         "4", "[S]\nk = 4\rm=2"},
        {"CR LF: a CR before the CR LF is a line end of its own and stays", "[S]\r\nk=1\r\r\n", "S",
         "k", "2", "[S]\r\nk=2\r\r\n"},
        {"CR LF: a new key before the blank lines", "[S]\r\nk=1\r\n\r\n[T]\r\n", "S", "m", "2",
         "[S]\r\nk=1\r\nm=2\r\n\r\n[T]\r\n"},
        {"blanks in the brackets: the value replaced, the header as it stands",
         "[ General ]\r\nStatus=1\r\n", "General", "Status", "2", "[ General ]\r\nStatus=2\r\n"},
        {"blanks in the brackets: a new key goes into that section",
         "[General ]\r\nA=1\r\n[Position]\r\n", "general", "Status", "2",
         "[General ]\r\nA=1\r\nStatus=2\r\n[Position]\r\n"},
        {"blanks in the brackets make the first of two sections of a name",
         "[ General ]\r\n[General]\r\nStatus=1\r\n", "General", "Status", "2",
         "[ General ]\r\nStatus=2\r\n[General]\r\nStatus=1\r\n"},
    };
    for (const WriteCase& c : cases)
        EXPECT_EQ(iniUpdatedText(c.before, c.section, c.key, c.value), c.after) << c.note;
}

// The added Right line ends in CR LF, so the file has mixed line ends from then on; the last read
// shows that Left is still found in it.
TEST(IniWrite, ACrOnlyFileIsReadAndWrittenThroughTheFile)
{
    TempDir dir;
    std::string path = dir.file("k.ini");
    writeFile(path, "[Position]\rLeft=10\rTop=20\r");
    EXPECT_EQ(iniReadInteger(path, "Position", "Top", 0), 20);
    iniWriteInteger(path, "Position", "Left", 300);
    iniWriteInteger(path, "Position", "Right", 5);
    EXPECT_EQ(readFile(path), "[Position]\rLeft=300\rTop=20\rRight=5\r\n");
    EXPECT_EQ(iniReadInteger(path, "Position", "Left", 0), 300);
}

// Three writes take three ways: the first makes the file, section and key, the second replaces the
// value in place, and the third appends a new section. The read at the end uses lower-case names
// to find what was written with capitals.
TEST(IniWrite, CreatesTheFileAndReadsBack)
{
    TempDir dir;
    std::string path = dir.file("k.wrk");
    iniWriteInteger(path, "General", "Status", 2);
    EXPECT_EQ(readFile(path), "[General]\r\nStatus=2\r\n");
    iniWriteInteger(path, "General", "Status", -7);
    iniWriteString(path, "Position", "Left", "100");
    EXPECT_EQ(readFile(path), "[General]\r\nStatus=-7\r\n[Position]\r\nLeft=100\r\n");
    EXPECT_EQ(iniReadInteger(path, "general", "status", 0), -7);
}

// The message must carry the path as the caller gave it. FAIL leaves the test at once, so the
// check that nothing was created runs only after the expected error.
TEST(IniWrite, FailureRaisesUnableToWrite)
{
    TempDir dir;
    std::string path = dir.file("missing/k.ini");
    try {
        iniWriteInteger(path, "S_Consistency", "CountFile", 1);
        FAIL() << "no error for a missing directory";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_FALSE(test::exists(path));
}

// Written as it stands, the value would give two lines, Key=a and an entry Injected=1 that nobody
// asked for. The refusal comes before the file is created.
TEST(IniWrite, RefusesLineEndsThatWouldSplitTheEntry)
{
    TempDir dir;
    std::string path = dir.file("k.ini");
    EXPECT_THROW(iniWriteString(path, "General", "Key", "a\r\nInjected=1"), std::invalid_argument);
    EXPECT_FALSE(test::exists(path));
}

}  // namespace
}  // namespace konsivo
