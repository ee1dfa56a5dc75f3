// A run that starts when the previous run's start lies exactly a mark time back: the start tick's
// elapsed seconds must be the new run's, or the time mark is taken at once with the old run's
// seconds and the new run never gets its own.

#include <gtest/gtest.h>

#include <string>

#include "measure/measure_run.h"
#include "reliability_plant.h"

namespace konsivo::reliability {
namespace {

TEST(BackToBackRuns, TimeMarksCountFromTheNewStart)
{
    for (int markSeconds : {1, 2, 5}) {
        SCOPED_TRACE(markSeconds);
        ReliabilityPlant p;
        p.form.trackBar(6).position = 90;  // out of the way
        p.form.trackBar(7).position = markSeconds;
        p.setByte(Var::GI_Mixer1_on, 1);
        p.setDouble(Var::G_Mixer1_Consistency_Display, 20.0);
        p.form.DisplayValue = 20;

        // A run that is broken off before its second mark (the plant went away, or the class was
        // withdrawn), released by 0 and started again exactly markSeconds after its start.
        p.setByte(Var::W_Consistency_Degree, 2);
        p.tick();
        const std::uint32_t firstStart = p.form.StartTick;
        p.setByte(Var::W_Consistency_Degree, DegreeNone);
        p.tick();
        p.setDouble(Var::G_Mixer1_Consistency_Display, 70.0);
        // Every tick until the start lies markSeconds back, each a curve point when it falls so.
        while (p.now + 50 - firstStart < static_cast<std::uint32_t>(markSeconds) * 1000u)
            p.tick();
        p.setByte(Var::W_Consistency_Degree, 3);
        for (int i = 0; i < 4; ++i) {
            p.tick();
            EXPECT_EQ(p.text(Var::W_Consistency_T3), "") << "a mark in the new run's first ticks";
        }
        ASSERT_NE(p.form.StartTick, firstStart);
        EXPECT_TRUE(p.form.TimeMark2Pending);

        // The mark falls markSeconds after the new start, with the value shown then.
        const std::uint32_t newStart = p.form.StartTick;
        for (int i = 0; i < 200 && p.text(Var::W_Consistency_T3).empty(); ++i)
            p.tick();
        EXPECT_EQ(p.text(Var::W_Consistency_T3),
                  std::to_string(p.form.DisplayValue) + "\xB0/" + std::to_string(markSeconds) +
                      "s");
        EXPECT_EQ((p.now - newStart) / 1000u, static_cast<std::uint32_t>(markSeconds));
    }
}

}  // namespace
}  // namespace konsivo::reliability
