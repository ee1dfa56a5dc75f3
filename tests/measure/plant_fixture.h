#pragma once
// A plant of our own in this process: a fresh segment with the ten variables under a name no
// other test uses, the link attached to it, a log file in a fresh directory, the tick count and
// the beep in the test's hands. Ticks advance the clock by the timer's 50 ms.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/form_state.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"

namespace konsivo::testing_support {

class PlantFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plant side.
    void setByte(Var v, std::uint8_t value);
    void setDouble(Var v, double value);
    void setText(Var v, const std::string& text);
    std::string text(Var v);
    void setOffline(Var v, bool offline);

    void setDegree(std::uint8_t d) { setByte(Var::W_Consistency_Degree, d); }
    void setConsistency(double c) { setDouble(Var::G_Mixer1_Consistency_Display, c); }
    void setMixer(bool on) { setByte(Var::GI_Mixer1_on, on ? 1 : 0); }

    // n ticks, the clock 50 ms further before each.
    void tick(int n = 1);

    std::vector<std::string> logLines() const;
    int logLinesNaming(const std::string& name) const;

    FormState form;
    std::uint32_t now = 5'000'000;  // well away from 0, so a first run counts from a real start
    int beeps = 0;
    int lastBeepFrequency = 0;
    int lastBeepMs = 0;

private:
    LibshPlant* plant_ = nullptr;
    std::string dir_;
};

}  // namespace konsivo::testing_support
