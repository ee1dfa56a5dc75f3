#include "app/form_create.h"

#include <string>

#include "display/dial.h"
#include "display/graph.h"
#include "display/views.h"
#include "files/file_names.h"
#include "platform/ini.h"
#include "settings/correction.h"
#include "settings/levels.h"

namespace konsivo {

namespace {

constexpr const char* PositionSection = "Position";

}  // namespace

void FormCreate(FormState& form)
{
    GraphMoveTo(form, 0, 0);
    form.PlotX() = 0;

    DrawDial(form, DialRedrawValue);

    ShowDialView(form);

    const std::string& ini = fileNames().IniFileName;
    form.Left = iniReadInteger(ini, PositionSection, "Left", DefaultWindowLeft);
    form.Top = iniReadInteger(ini, PositionSection, "Top", DefaultWindowTop);

    TrackBarsStartPositions(form);
    BuildCorrectionRows(form);
    LoadCorrectionRows(form);
}

}  // namespace konsivo
