#pragma once
// An in-process plant with a table of the test's choosing (types and capacities other than the
// usual ones, variables missing), the link attached to it as start-up leaves it, a log in a fresh
// directory, the tick count and the beep in the test's hands.

#include <cstdint>
#include <string>
#include <vector>

#include "display/form_state.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"

namespace konsivo::reliability {

// The table konsivo-plant serves.
std::vector<LibshVarSpec> usualPlantTable();

class ReliabilityPlant {
public:
    // Creates the segment under a name of this process's own and attaches the link to it.
    explicit ReliabilityPlant(const std::vector<LibshVarSpec>& table = usualPlantTable());
    ~ReliabilityPlant();
    ReliabilityPlant(const ReliabilityPlant&) = delete;
    ReliabilityPlant& operator=(const ReliabilityPlant&) = delete;

    // Plant side; false when the plant does not hold the name.
    bool write(Var v, const void* value, std::size_t size);
    bool setByte(Var v, std::uint8_t value) { return write(v, &value, 1); }
    bool setDouble(Var v, double value) { return write(v, &value, sizeof value); }
    // The value's bytes as the plant holds them (LIBSH_MAX_VALUE of them).
    std::string raw(Var v);
    std::string text(Var v);  // up to the first zero byte
    bool setOffline(Var v, bool offline);

    void tick(int n = 1);

    const std::string& dir() const { return dir_; }
    std::vector<std::string> logLines() const;
    // Log lines whose message is the failed-read line for name with that code.
    int failedReadLines(Var v, int code) const;

    FormState form;
    std::uint32_t now = 5'000'000;
    int beeps = 0;

private:
    LibshPlant* plant_ = nullptr;
    std::string dir_;
};

}  // namespace konsivo::reliability
