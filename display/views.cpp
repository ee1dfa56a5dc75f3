/*
 * Carries out the view buttons, the chord timer and the window's end steps on FormState, with the
 * position, log and status written at the end. The two views swap which image is visible and set
 * the window's width, and each button disables itself while enabling the other. The chord borrows
 * Left to park the window, which is why saving the place depends on Left.
 */
#include "display/views.h"

#include <string>

#include "display/dial.h"
#include "files/file_names.h"
#include "files/log.h"
#include "files/main_ini.h"
#include "files/status.h"
#include "platform/clock.h"
#include "platform/ini.h"

namespace konsivo {

void ShowDialView(FormState& form)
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
    ShowDialView(form);
}

void GraphClick(FormState& form)
{
    form.Graph.enabled = false;
    form.Measure.enabled = true;
    form.LabelKonz.visible = false;
    form.Image2Visible = false;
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

void SaveWindowPosition(const FormState& form)
{
    // A parked window is not saved, so the file keeps its earlier place.
    if (form.Left >= SavePlaceBelow)
        return;
    // One rewrite for both keys: one fsync at close, and never a Left without its Top.
    iniWriteEntries(fileNames().IniFileName,
                    {{main_ini::Position, main_ini::Left, std::to_string(form.Left)},
                     {main_ini::Position, main_ini::Top, std::to_string(form.Top)}});
}

void FormDestroy(FormState& form)
{
    WriteLog("Destroy");
    form.Timer1Enabled = false;
    form.Timer2Enabled = false;
    sleepMs(DestroyWaitMs);
    SaveWindowPosition(form);
    if (!WriteStatus(3))
        WriteLog("# unwritten status");
}

}  // namespace konsivo
