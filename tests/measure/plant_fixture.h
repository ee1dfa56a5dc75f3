#pragma once
// The in-process plant with the usual table as a test fixture: every variable must be there, and
// every write and read of the plant side must succeed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/in_process_plant.h"

namespace konsivo::test {

class PlantFixture : public ::testing::Test, public InProcessPlant {
protected:
    void SetUp() override
    {
        ASSERT_EQ(openResult(), 1);
        for (const PlantVariable& p : PlantVariables)
            ASSERT_GT(identAtStart(p.var), 0) << p.name;
    }

    // Plant side.
    void setByte(Var v, std::uint8_t value)
    {
        ASSERT_TRUE(InProcessPlant::setByte(v, value)) << varName(v);
    }
    void setDouble(Var v, double value)
    {
        ASSERT_TRUE(InProcessPlant::setDouble(v, value)) << varName(v);
    }
    void setText(Var v, const std::string& text)
    {
        ASSERT_TRUE(InProcessPlant::setText(v, text)) << varName(v);
    }
    std::string text(Var v)
    {
        const std::string bytes = raw(v);
        EXPECT_FALSE(bytes.empty()) << "cannot read " << varName(v);
        return bytes.substr(0, bytes.find('\0'));
    }
    void setOffline(Var v, bool offline)
    {
        ASSERT_TRUE(InProcessPlant::setOffline(v, offline)) << varName(v);
    }

    void setDegree(std::uint8_t d) { setByte(Var::W_Consistency_Degree, d); }
    void setConsistency(double c) { setDouble(Var::G_Mixer1_Consistency_Display, c); }
    void setMixer(bool on) { setByte(Var::GI_Mixer1_on, on ? 1 : 0); }

    // Lines of the failed read of an offline variable under that name.
    int logLinesNaming(const std::string& name) const
    {
        return failedReadLines(name, LIBSH_E_OFFLINE);
    }
};

}  // namespace konsivo::test
