/*
 * Checks both directions between a double and its text: formatFloatGeneral against a table and
 * over the hundredths from 0 to 1, parseDecimalReal against accepted and refused texts. The
 * formatter is handed its decimal separator, while the parser is handed none and refuses a comma.
 * The loops use EXPECT checks with the failing input in the message, so one bad row does not hide
 * the rows after it.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace konsivo {
namespace {

struct FormatCase {
    double value;
    const char* separator;
    const char* expected;
};

TEST(FormatFloatGeneral, Table)
{
    const FormatCase cases[] = {
        {0.0, ".", "0"},
        {-0.0, ".", "0"},
        {0.35, ".", "0.35"},
        {0.35, ",", "0,35"},
        {35 * 0.01, ".", "0.35"},  // 0.35000000000000003: the 16th digit must not show
        {0.07, ".", "0.07"},
        {1.0, ".", "1"},
        {100.0, ",", "100"},  // no bare separator
        {-0.2, ".", "-0.2"},
        {12.5, ".", "12.5"},
        {1.0 / 3, ".", "0.333333333333333"},
        {2.0 / 3, ".", "0.666666666666667"},
        {0.1 + 0.2, ".", "0.3"},
        {9.9999999999999999, ".", "10"},
        {0.0001, ".", "0.0001"},  // the smallest fixed-notation magnitude
        {0.00012345, ".", "0.00012345"},
        {0.00001, ".", "1E-5"},
        {4.42615029219009e-5, ".", "4.42615029219009E-5"},
        {1.5e-5, ",", "1,5E-5"},
        {-1e-7, ".", "-1E-7"},
        {123456789012345.0, ".", "123456789012345"},  // 15 integer digits stay fixed
        {1e15, ".", "1E15"},  // 16 do not
        {1234567890123456.0, ".", "1.23456789012346E15"},
        {999999999999999.9, ".", "1E15"},  // rounding to 15 digits adds an integer digit
        {1e100, ".", "1E100"},
        {-2.5e300, ".", "-2.5E300"},
        {std::numeric_limits<double>::quiet_NaN(), ".", "NAN"},
        {std::numeric_limits<double>::infinity(), ".", "INF"},
        {-std::numeric_limits<double>::infinity(), ".", "-INF"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(formatFloatGeneral(c.value, c.separator), c.expected) << "value " << c.value;
}

// Every factor an up-down can show, both as Position x 0.01 and as Position / 100.
TEST(FormatFloatGeneral, EveryHundredthFromZeroToOne)
{
    // An integer counter names each hundredth exactly; adding 0.01 to a double again and again
    // would pile up rounding error.
    for (int p = 0; p <= 100; ++p) {
        // The expected text is built from integers, so it owes nothing to the formatter. Trailing
        // zeros are dropped: 7 gives "0,07", 30 gives "0,3" through 30 / 10, and 35 gives "0,35".
        std::string expected;
        if (p == 0)
            expected = "0";
        else if (p == 100)
            expected = "1";
        else if (p % 10 == 0)
            expected = "0," + std::to_string(p / 10);
        else
            expected = (p < 10 ? "0,0" : "0,") + std::to_string(p);
        // Product and quotient can differ in the last bit, as 35 * 0.01 and 35 / 100.0 do, yet
        // both must give the same text.
        EXPECT_EQ(formatFloatGeneral(p * 0.01, ","), expected) << p;
        EXPECT_EQ(formatFloatGeneral(p / 100.0, ","), expected) << p;
    }
}

// In a row with ok false the value is not used.
struct ParseCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ParseDecimalReal, Table)
{
    const ParseCase cases[] = {
        {"0.35", true, 0.35},
        {"  0.35", true, 0.35},  // leading blanks
        {"\t1", true, 1.0},
        {"+1", true, 1.0},
        {"-2.5E3", true, -2500.0},
        {"1e-2", true, 0.01},
        {"5E+2", true, 500.0},
        {"1.", true, 1.0},
        {".5", true, 0.5},
        {"007", true, 7.0},
        {"1e-400", true, 0.0},  // too small for a double
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         true, 0.0},
        {"", false, 0},
        {" ", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"abc", false, 0},
        {"0.35x", false, 0},
        {"1 ", false, 0},  // nothing may follow the number
        {"0,35", false, 0},  // "." is the only decimal point
        {"1E", false, 0},
        {"1E+", false, 0},
        {"E5", false, 0},
        {"--1", false, 0},
        {"1e400", false, 0},  // beyond a double
        {"$10", false, 0},
        {"0x1A", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
    };
    for (const ParseCase& c : cases) {
        // 42 is a result no accepted row has. A refused text such as "1E" therefore passes if the
        // parser returns false and leaves out untouched, and an accepted one must overwrite it.
        double out = 42.0;
        EXPECT_EQ(parseDecimalReal(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(out, c.ok ? c.value : 42.0) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace konsivo
