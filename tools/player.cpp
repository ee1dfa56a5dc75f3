/*
 * Plays a scenario into the plant, driven by a caller that hands advance() the current time.
 * advance() plays the steps that are due, jumps back on repeats, then writes the current point of
 * a running ramp; it returns false once the scenario is over. Caller time minus shift_ is scenario
 * time, and each repeat taken adds to shift_. nextStepAt() and rampEndsAt() add it back, and give
 * infinity when nothing is pending.
 */
#include "tools/player.h"

#include <limits>

#include "link/plant_variables.h"
#include "tools/values.h"

namespace konsivo::plant {

namespace {

constexpr const char* MixerVar = varName(Var::GI_Mixer1_on);
constexpr const char* DegreeVar = varName(Var::W_Consistency_Degree);
constexpr const char* ConsistencyVar = varName(Var::G_Mixer1_Consistency_Display);

}  // namespace

Player::Player(const Scenario& scenario, LibshPlant* plant,
               std::function<void(double, const std::string&)> report)
    : scenario_(scenario),
      plant_(plant),
      report_(std::move(report))
{
    // One entry for each step, not just for repeats, so next_ indexes both lists.
    for (const Step& s : scenario.steps)
        repeatsLeft_.push_back(s.count);
    // A ramp writes the consistency many times a second: its entry is looked up once.
    mixerId_ = LibshPlantIdent(plant, MixerVar);
    degreeId_ = LibshPlantIdent(plant, DegreeVar);
    consistencyId_ = LibshPlantIdent(plant, ConsistencyVar);
}

double Player::nextStepAt() const
{
    if (ended_ || next_ >= scenario_.steps.size())
        return std::numeric_limits<double>::infinity();
    return scenario_.steps[next_].time + shift_;
}

double Player::rampEndsAt() const
{
    if (!ramping())
        return std::numeric_limits<double>::infinity();
    return rampStart_ + rampSeconds_ + shift_;
}

void Player::writeConsistency(double v)
{
    // The flag is needed because before the first write lastConsistency_ holds nothing that was
    // sent to the plant.
    if (wroteConsistency_ && v == lastConsistency_)
        return;
    LibshPlantWrite(plant_, consistencyId_, &v, sizeof v);
    wroteConsistency_ = true;
    lastConsistency_ = v;
}

void Player::play(const Step& step, double t)
{
    std::string what;
    switch (step.action) {
    case Action::Mixer:
        LibshPlantWrite(plant_, mixerId_, step.value.data(), step.value.size());
        what = step.value[0] ? "mixer on" : "mixer off";
        break;
    case Action::Degree:
        LibshPlantWrite(plant_, degreeId_, step.value.data(), step.value.size());
        what = "degree " + std::to_string(step.value[0]);
        break;
    case Action::Consistency:
        // A fixed value cancels a running ramp; otherwise advance() would overwrite it at the end
        // of the same call.
        ramping_ = false;
        writeConsistency(step.to);
        what = "consistency " + formatDouble(step.to);
        break;
    case Action::Ramp:
        ramping_ = true;
        rampStart_ = step.time;  // from the step's own time, so a late step does not stretch it
        rampFrom_ = step.from;
        rampTo_ = step.to;
        rampSeconds_ = step.seconds;
        what = "ramp " + formatDouble(step.from) + " to " + formatDouble(step.to) + " in " +
            formatDouble(step.seconds) + " s";
        break;
    case Action::Set:
        LibshPlantWriteByName(plant_, step.name.c_str(), step.value.data(), step.value.size());
        what = "set " + step.name + " (" + std::to_string(step.value.size()) + " bytes)";
        break;
    case Action::Offline:
    case Action::Online:
        LibshPlantSetOffline(plant_, LibshPlantIdent(plant_, step.name.c_str()),
                             step.action == Action::Offline);
        what = (step.action == Action::Offline ? "offline " : "online ") + step.name;
        break;
    case Action::Repeat: what = "repeat from " + formatDouble(step.from); break;
    case Action::End: what = "end"; break;
    }
    if (report_)
        report_(t, what);
}

bool Player::advance(double t)
{
    if (ended_)
        return false;
    const auto& steps = scenario_.steps;
    // One late call may play several steps, in list order. shift_ is read afresh each time round,
    // since a repeat changes it.
    while (next_ < steps.size() && steps[next_].time <= t - shift_) {
        const Step& step = steps[next_];
        play(step, t);
        if (step.action == Action::End) {
            ended_ = true;
            return false;
        }
        // A negative count never reaches 0 and so repeats without end; at 0 the step is passed
        // like any other. With a repeat at 10 from 4, shift_ grows by 6, so the step at 4 is due
        // again at caller time 10.
        if (step.action == Action::Repeat && repeatsLeft_[next_] != 0) {
            if (repeatsLeft_[next_] > 0)
                --repeatsLeft_[next_];
            // Back to the step's FROM: the time between is played again, from the first step at
            // or after it.
            shift_ += step.time - step.from;
            ramping_ = false;
            std::size_t k = 0;
            while (k < steps.size() && steps[k].time < step.from)
                ++k;
            // A fresh round re-arms the repeats inside it.
            for (std::size_t j = k; j < next_; ++j)
                repeatsLeft_[j] = steps[j].count;
            next_ = k;
            continue;
        }
        ++next_;
    }
    double now = t - shift_;
    if (ramping_) {
        // A ramp of no length jumps straight to its end value, which also avoids dividing by zero.
        // From 10 to 20 in 5 s, 2 s after the start f is 0.4 and 14 is written.
        double f = rampSeconds_ > 0 ? (now - rampStart_) / rampSeconds_ : 1.0;
        if (f >= 1.0) {
            f = 1.0;
            ramping_ = false;
        }
        writeConsistency(rampFrom_ + (rampTo_ - rampFrom_) * (f < 0 ? 0 : f));
    }
    // Without an end step, the scenario is over only when the last step is played and its ramp has
    // run out.
    if (next_ >= steps.size() && !ramping_) {
        ended_ = true;
        return false;
    }
    return true;
}

}  // namespace konsivo::plant
