#include "measure/polling_tick.h"

#include "display/dial.h"
#include "link/plant_link.h"
#include "measure/display_value.h"
#include "measure/measure_run.h"
#include "platform/clock.h"

namespace konsivo {

namespace {

constexpr std::int32_t MillisecondsPerSecond = 1000;

// The difference is taken modulo 2^32 and read as signed, so a run that spans the wrap-around of
// the tick count still counts right; the division truncates toward zero.
std::int32_t elapsedSeconds(std::uint32_t now, std::uint32_t start)
{
    return static_cast<std::int32_t>(now - start) / MillisecondsPerSecond;
}

}  // namespace

void Timer1Timer(FormState& form)
{
    form.ElapsedSeconds = elapsedSeconds(getTickCount(), form.StartTick);

    // A failed read gives 255, a value no run step answers to.
    form.CurrentDegree = linkReadTested(Var::W_Consistency_Degree)
        ? linkByte(Var::W_Consistency_Degree)
        : DegreeReadFailed;

    HandleDegree(form);

    // On a failed read the last byte read stays in force (0 before the first success).
    linkReadTested(Var::GI_Mixer1_on);
    const bool mixerOn = linkByte(Var::GI_Mixer1_on) != 0;
    if (mixerOn && !form.Visible)
        form.Visible = true;
    else if (!mixerOn && form.Visible)
        form.Visible = false;

    linkReadTested(Var::G_Mixer1_Consistency_Display);
    const double plantValue = linkDouble(Var::G_Mixer1_Consistency_Display);
    form.DisplayValue = stepToward(form.DisplayValue, displayTarget(plantValue, form.DisplayValue));

    ShowConsistency(form, static_cast<double>(form.DisplayValue));

    AdvancePlot(form);
}

}  // namespace konsivo
