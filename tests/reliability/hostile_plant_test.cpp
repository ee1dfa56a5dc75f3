// Plants that send what no sane plant sends: values that are no numbers or lie far outside the
// 32-bit range, degrees outside the known ones, 64-byte values with no terminator, variables of
// another type or missing altogether. The program must neither overrun a buffer nor stop following
// the plant; the sanitizers watch every case.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "measure/measure_run.h"
#include "reliability_plant.h"

namespace konsivo::reliability {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// A whole run with both time marks (at 1 s and 2 s) and the end mark, from a degree of 0.
void playRun(ReliabilityPlant& p, std::uint8_t degree)
{
    p.form.trackBar(6).position = 1;
    p.form.trackBar(7).position = 2;
    p.setByte(Var::W_Consistency_Degree, DegreeNone);
    p.tick();
    p.setByte(Var::W_Consistency_Degree, degree);
    p.tick(70);  // 3.5 s: both time marks fall due
    p.setByte(Var::W_Consistency_Degree, DegreeEnd);
    p.tick();
}

std::string markText(std::int64_t value, int seconds)
{
    return std::to_string(value) + "\xB0/" + std::to_string(seconds) + "s";
}

// Whatever the consistency reads, the marks carry a whole number the dial could show, and the
// dial's needle stays a finite angle.
TEST(HostilePlant, ConsistencyThatIsNoNumberOrHugeDuringARun)
{
    struct Case {
        const char* why;
        std::int32_t shownBefore;
        double plant;
        std::int64_t shownAtMarks;  // the value stands still or sits at a range end
    };
    const Case cases[] = {
        {"NaN holds the shown value", 40, std::nan(""), 40},
        {"a NaN with payload and sign too", 40, -std::nan("0x7ff"), 40},
        {"infinity holds it", 40, Inf, 40},
        {"minus infinity holds it", 40, -Inf, 40},
        {"a huge value at the top of the range", Int32Max, 1e300, Int32Max},
        {"a huge negative value at the bottom", Int32Min, -1e300, Int32Min},
        {"just past the range", Int32Max, 2147483648.0, Int32Max},
        {"the smallest subnormal rounds to 0", 0, 4.9e-324, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReliabilityPlant p;
        p.setByte(Var::GI_Mixer1_on, 1);
        p.setDouble(Var::G_Mixer1_Consistency_Display, c.plant);
        p.form.DisplayValue = c.shownBefore;
        playRun(p, 3);
        EXPECT_EQ(p.form.DisplayValue, c.shownAtMarks);
        EXPECT_TRUE(std::isfinite(p.form.NeedleAngle)) << p.form.NeedleAngle;
        EXPECT_EQ(p.text(Var::W_Consistency_T1), markText(c.shownAtMarks, 1));
        EXPECT_EQ(p.text(Var::W_Consistency_T3), markText(c.shownAtMarks, 2));
        EXPECT_EQ(p.text(Var::W_Consistency_T2), markText(c.shownAtMarks, 3));

        // A sane value afterwards is followed again, one unit a tick.
        p.form.DisplayValue = 10;
        p.setDouble(Var::G_Mixer1_Consistency_Display, 12.0);
        p.tick(5);
        EXPECT_EQ(p.form.DisplayValue, 12);
    }
}

// Only 0, 1 to 4 and 128 mean anything; every other degree leaves the run as it is.
TEST(HostilePlant, DegreesOutsideTheKnownOnes)
{
    const std::uint8_t unknown[] = {5, 6, 64, 127, 129, 200, 254, 255};
    for (std::uint8_t degree : unknown) {
        SCOPED_TRACE(static_cast<int>(degree));
        ReliabilityPlant p;
        p.setByte(Var::GI_Mixer1_on, 1);
        p.setDouble(Var::G_Mixer1_Consistency_Display, 30.0);
        // The dial shows the plant's value already: its end mark is taken at once.
        p.form.DisplayValue = 30;

        // From idle: no run starts.
        p.setByte(Var::W_Consistency_Degree, degree);
        p.tick(10);
        EXPECT_EQ(p.beeps, 0);
        EXPECT_FALSE(p.form.MeasureLatch);
        EXPECT_EQ(p.form.CurrentDegree, degree);

        // During a run: it neither ends the run, nor takes the end mark, nor releases the latch.
        p.setByte(Var::W_Consistency_Degree, 2);
        p.tick();
        ASSERT_EQ(p.beeps, 1);
        p.setByte(Var::W_Consistency_Degree, degree);
        p.tick(10);
        EXPECT_TRUE(p.form.MeasureLatch);
        EXPECT_TRUE(p.form.EndMarkPending);
        EXPECT_EQ(p.text(Var::W_Consistency_T2), "");

        // The known values still work after it.
        p.setByte(Var::W_Consistency_Degree, DegreeEnd);
        p.tick();
        EXPECT_FALSE(p.form.EndMarkPending);
        p.setByte(Var::W_Consistency_Degree, DegreeNone);
        p.tick();
        p.setByte(Var::W_Consistency_Degree, 4);
        p.tick();
        EXPECT_EQ(p.beeps, 2);
    }
}

// The batch variables are 64-byte blocks that may be full to the last byte; a plant may also
// declare the mark texts as blocks full of bytes. The program's buffers are exactly 64 bytes:
// nothing is read or written past them and the mark texts the program writes end in a zero.
TEST(HostilePlant, SixtyFourByteValuesWithoutTerminator)
{
    auto table = usualPlantTable();
    for (Var v : {Var::W_Consistency_T1, Var::W_Consistency_T2, Var::W_Consistency_T3})
        table[static_cast<std::size_t>(v)].type = LIBSH_TYPE_BLOCK;
    ReliabilityPlant p(table);

    const std::string full(LIBSH_MAX_VALUE, '\xFF');
    for (Var v : {Var::G_Mixer1_Recipe_Code, Var::G_Mixer1_Order_Code, Var::G_Mixer1_Batch_State,
                  Var::G_Mixer1_Batch_Volume, Var::W_Consistency_T1, Var::W_Consistency_T2,
                  Var::W_Consistency_T3})
        ASSERT_TRUE(p.write(v, full.data(), full.size())) << varName(v);

    p.setByte(Var::GI_Mixer1_on, 1);
    p.setDouble(Var::G_Mixer1_Consistency_Display, 57.0);
    p.form.DisplayValue = 57;
    playRun(p, 1);

    for (Var v : {Var::G_Mixer1_Recipe_Code, Var::G_Mixer1_Order_Code, Var::G_Mixer1_Batch_State,
                  Var::G_Mixer1_Batch_Volume}) {
        SCOPED_TRACE(varName(v));
        EXPECT_EQ(linkBytes(v), full);
    }
    // The run start emptied the three, then each mark wrote its text zero-padded to 64 bytes.
    const std::string t1 = markText(57, 1);
    EXPECT_EQ(p.raw(Var::W_Consistency_T1), t1 + std::string(LIBSH_MAX_VALUE - t1.size(), '\0'));
    EXPECT_EQ(p.text(Var::W_Consistency_T3), markText(57, 2));
    EXPECT_EQ(p.text(Var::W_Consistency_T2), markText(57, 3));
}

// A plant whose polled variables have another type than the program expects: the program takes
// the first bytes of its 64-byte buffer, whatever the plant put there, and reads no further.
TEST(HostilePlant, PolledVariablesOfAnotherType)
{
    auto table = usualPlantTable();
    auto retype = [&](Var v, std::uint8_t type) {
        table[static_cast<std::size_t>(v)].type = type;
        table[static_cast<std::size_t>(v)].capacity = LIBSH_MAX_VALUE;
    };
    retype(Var::GI_Mixer1_on, LIBSH_TYPE_BLOCK);
    retype(Var::G_Mixer1_Consistency_Display, LIBSH_TYPE_TEXT);
    retype(Var::W_Consistency_Degree, LIBSH_TYPE_BLOCK);
    ReliabilityPlant p(table);

    const std::string mixer(LIBSH_MAX_VALUE, '\x01');
    const std::string degree(LIBSH_MAX_VALUE, '\x02');
    const std::string consistency(LIBSH_MAX_VALUE - 1, '9');  // the text's longest
    ASSERT_TRUE(p.write(Var::GI_Mixer1_on, mixer.data(), mixer.size()));
    ASSERT_TRUE(p.write(Var::W_Consistency_Degree, degree.data(), degree.size()));
    ASSERT_TRUE(
        p.write(Var::G_Mixer1_Consistency_Display, consistency.c_str(), consistency.size() + 1));
    p.tick(3);

    EXPECT_TRUE(p.form.Visible);
    EXPECT_EQ(p.form.CurrentDegree, 2);
    EXPECT_EQ(p.beeps, 1);
    // "99999999" read as a double is some finite number of the order of 1e-38; the shown value
    // heads for its rounding, 0.
    double asDouble = 0;
    std::memcpy(&asDouble, consistency.data(), sizeof asDouble);
    ASSERT_TRUE(std::isfinite(asDouble));
    EXPECT_EQ(p.form.DisplayValue, static_cast<std::int32_t>(std::nearbyint(asDouble)));
}

// A plant that lacks the three polled variables: the identifiers are 0, every tick fails the three
// reads (the first of each logged), the degree counts as failed and nothing else happens.
TEST(HostilePlant, PolledVariablesMissing)
{
    auto table = usualPlantTable();
    table.erase(table.begin(), table.begin() + 3);
    ReliabilityPlant p(table);
    p.form.Visible = true;
    p.tick(20);

    EXPECT_EQ(p.form.CurrentDegree, DegreeReadFailed);
    EXPECT_FALSE(p.form.Visible);  // the mixer byte stays 0
    EXPECT_EQ(p.form.DisplayValue, 0);
    EXPECT_EQ(p.beeps, 0);
    for (Var v : {Var::W_Consistency_Degree, Var::GI_Mixer1_on, Var::G_Mixer1_Consistency_Display})
        EXPECT_EQ(p.failedReadLines(v, LIBSH_E_BAD_IDENT), 1) << varName(v);
}

}  // namespace
}  // namespace konsivo::reliability
