#include "display/views.h"

#include <string>

#include "display/dial.h"
#include "display/graph.h"
#include "files/file_names.h"
#include "files/log.h"
#include "files/main_ini.h"
#include "files/status.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "settings/correction.h"
#include "settings/levels.h"

namespace konsivo {

namespace {

// The dial is always drawn with a full scale of 100; the needle stays at its last angle.
constexpr int DialRedrawValue = 100;

void showDialView(FormState& form)
{
    form.LabelKonz.visible = true;
    form.Image1Visible = false;
    form.Image2Visible = true;
}

}  // namespace

void FormCreate(FormState& form)
{
    GraphMoveTo(form, 0, 0);
    form.PlotX() = 0;

    DrawDial(form, DialRedrawValue);

    showDialView(form);
    form.Width = DialViewWidth;

    const std::string& ini = fileNames().IniFileName;
    form.Left = iniReadInteger(ini, main_ini::Position, main_ini::Left, DefaultWindowLeft);
    form.Top = iniReadInteger(ini, main_ini::Position, main_ini::Top, DefaultWindowTop);

    TrackBarsStartPositions(form);
    BuildCorrectionRows(form);
    LoadCorrectionRows(form);
}

void MeasureClick(FormState& form)
{
    form.Measure.enabled = false;
    form.Graph.enabled = true;
    DrawDial(form, DialRedrawValue);
    showDialView(form);
    form.Width = DialViewWidth;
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
        form.Timer2Interval = Timer2IntervalMs;
        return;
    }
    form.Timer2Interval = form.Timer2ChordInterval;
    if (form.Left < ChordReturnFrom) {
        form.Timer2Tag = form.Left;
        form.Left = ParkedLeft;
    } else {
        form.Left = form.Timer2Tag;
    }
}

void SaveWindowPosition(const FormState& form)
{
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
