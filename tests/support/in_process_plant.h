#pragma once
// A plant of our own in this process: a fresh segment built from a table of the test's choosing
// (the one konsivo-plant serves unless told otherwise) under a name no other test uses, the link
// attached to it as start-up leaves it, a log file in a fresh directory, the tick count and the
// beep in the test's hands. Ticks advance the clock by the timer's 50 ms.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "form/form_state.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"
#include "support/temp_dir.h"

namespace konsivo::test {

// The table konsivo-plant serves.
std::vector<LibshVarSpec> usualPlantTable();

class InProcessPlant {
public:
    // Creates the segment and attaches the link to it; throws when either cannot be done. A name
    // the table lacks gets identifier 0, as start-up would get.
    explicit InProcessPlant(const std::vector<LibshVarSpec>& table = usualPlantTable());
    ~InProcessPlant();
    InProcessPlant(const InProcessPlant&) = delete;
    InProcessPlant& operator=(const InProcessPlant&) = delete;

    // Plant side; false when the plant does not hold the name or refuses the value.
    bool write(Var v, const void* value, std::size_t size);
    bool setByte(Var v, std::uint8_t value) { return write(v, &value, 1); }
    bool setDouble(Var v, double value) { return write(v, &value, sizeof value); }
    bool setText(Var v, const std::string& text) { return write(v, text.c_str(), text.size() + 1); }
    // The value's bytes as the plant holds them (LIBSH_MAX_VALUE of them), empty when it cannot
    // be read.
    std::string raw(Var v);
    std::string text(Var v);  // up to the first zero byte
    bool setOffline(Var v, bool offline);

    // n ticks, the clock 50 ms further before each.
    void tick(int n = 1);

    const std::string& dir() const { return dir_.path(); }
    // What MemShOpen answered and the identifier each variable got while the link was set up.
    std::int32_t openResult() const { return openResult_; }
    std::int32_t identAtStart(Var v) const { return idents_[static_cast<std::size_t>(v)]; }

    std::vector<std::string> logLines() const;
    // Log lines whose message is the failed-read line for that name with that code.
    int failedReadLines(const std::string& name, int code) const;
    int failedReadLines(Var v, int code) const { return failedReadLines(varName(v), code); }

    FormState form;
    std::uint32_t now = 5'000'000;  // well away from 0, so a first run counts from a real start
    int beeps = 0;
    int lastBeepFrequency = 0;
    int lastBeepMs = 0;

private:
    LibshPlant* plant_ = nullptr;
    TempDir dir_;
    std::int32_t openResult_ = 0;
    std::vector<std::int32_t> idents_;
};

}  // namespace konsivo::test
