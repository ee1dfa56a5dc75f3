#include "app/window_end.h"

#include <string>

#include "files/file_names.h"
#include "files/log.h"
#include "files/main_ini.h"
#include "files/status.h"
#include "form/view_geometry.h"
#include "platform/clock.h"
#include "platform/ini.h"

namespace konsivo {

void saveWindowPosition(const FormState& form)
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
    saveWindowPosition(form);
    if (!WriteStatus(3))
        WriteLog("# unwritten status");
}

}  // namespace konsivo
