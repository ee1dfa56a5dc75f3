#include "app/form_create.h"

#include <string>

#include "display/dial.h"
#include "display/graph.h"
#include "display/views.h"
#include "files/file_names.h"
#include "files/main_ini.h"
#include "platform/ini.h"
#include "settings/correction.h"
#include "settings/levels.h"

namespace konsivo {

void FormCreate(FormState& form)
{
    GraphMoveTo(form, 0, 0);
    form.PlotX() = 0;

    DrawDial(form, DialRedrawValue);

    showDialView(form);

    const std::string& ini = fileNames().IniFileName;
    form.Left = iniReadInteger(ini, main_ini::Position, main_ini::Left, DefaultWindowLeft);
    form.Top = iniReadInteger(ini, main_ini::Position, main_ini::Top, DefaultWindowTop);

    trackBarsStartPositions(form);
    buildCorrectionRows(form);
    loadCorrectionRows(form);
}

}  // namespace konsivo
