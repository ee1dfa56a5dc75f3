#pragma once
// Plays a scenario on a plant against a clock given in scenario seconds.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libsh/libsh_plant.h"
#include "tools/scenario.h"

namespace konsivo::plant {

class Player {
public:
    // report, when set, is told each step as it is played ("degree 2", "repeat from 0").
    Player(const Scenario& scenario, LibshPlant* plant,
           std::function<void(double, const std::string&)> report = {});

    // Plays every step due by time t (seconds since the start, never decreasing between calls)
    // and moves a ramp on. Returns false once the scenario is over: its end step, or its last
    // step played and its last ramp finished.
    bool advance(double t);

    // When advance has something to do next, on its clock: the next step's time, and while a
    // ramp moves, the time its last value is due (infinity when there is none). A ramp's values
    // in between are the caller's to pace.
    double nextStepAt() const;
    double rampEndsAt() const;
    bool ramping() const { return ramping_ && !ended_; }

private:
    void play(const Step& step, double t);
    void writeConsistency(double v);

    const Scenario& scenario_;
    LibshPlant* plant_;
    std::function<void(double, const std::string&)> report_;
    std::int32_t mixerId_ = 0, degreeId_ = 0, consistencyId_ = 0;
    std::size_t next_ = 0;
    double shift_ = 0;  // scenario time = t - shift_, after repeats
    std::vector<int> repeatsLeft_;  // per step
    bool ended_ = false;
    bool ramping_ = false;
    double rampStart_ = 0, rampFrom_ = 0, rampTo_ = 0, rampSeconds_ = 0;
    bool wroteConsistency_ = false;
    double lastConsistency_ = 0;
};

}  // namespace konsivo::plant
