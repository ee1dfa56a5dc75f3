#include "display/views.h"

#include "display/dial.h"

namespace konsivo {

void showDialView(FormState& form)
{
    form.LabelKonz.visible = true;
    form.Image1Visible = false;
    form.Image2Visible = true;
    form.Width = DialViewWidth;
}

void MeasureClick(FormState& form)
{
    form.Measure.enabled = false;
    form.Graph.enabled = true;
    DrawDial(form, DialRedrawValue);
    showDialView(form);
}

void GraphClick(FormState& form)
{
    form.Graph.enabled = false;
    form.Measure.enabled = true;
    form.LabelKonz.visible = false;
    form.Image2Visible = false;
    form.DialFaceDue = true;
    form.Image1Visible = true;
    form.Width = GraphViewWidth;
}

void Timer2Timer(FormState& form)
{
    if (!(form.KeyCDown && form.KeyODown)) {
        // With either key up, the tick returns to its normal interval and leaves the window where
        // it stands, parked or not.
        form.Timer2Interval = Timer2IntervalMs;
        return;
    }
    form.Timer2Interval = form.Timer2ChordInterval;
    // From Left = 300, one tick stores 300 in Timer2Tag and parks the window; if the keys are
    // still down at the next tick, Left returns to 300.
    if (form.Left < ChordReturnFrom) {
        form.Timer2Tag = form.Left;
        form.Left = ParkedLeft;
    } else {
        form.Left = form.Timer2Tag;
    }
}

}  // namespace konsivo
