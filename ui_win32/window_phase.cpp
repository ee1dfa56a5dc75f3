#include "ui_win32/window_phase.h"

#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "form/form_state.h"
#include "raster/gdi_glyphs.h"
#include "ui_win32/tform1.h"
#include "window/window_form.h"

namespace konsivo {

namespace {

// What runs once a second while the window is open, on the loop's thread.
std::function<void()>& everySecond()
{
    static std::function<void()> f;
    return f;
}

void CALLBACK secondTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (everySecond())
        everySecond()();
}

}  // namespace

WindowEnd runWindowPhase(const StartupValues& values, const WindowWiring& wiring,
                         const EndWithoutDisplay& endFromInside)
{
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The canvases' texts in the system's own faces, before the first is drawn.
    setGlyphSource(openGdiFace);

    const std::unique_ptr<FormState> form = windowForm(values, wiring);
    {
        TForm1 form1(*form, wiring.formCreate, wiring.formDestroy, [&] {
            shutdownRuns(*form);
            endFromInside(WindowEnd::Closed);
        });
        UINT_PTR second = 0;
        if (wiring.everySecond) {
            everySecond() = [&] { wiring.everySecond(*form); };
            second = ::SetTimer(nullptr, 0, 1000, secondTimer);
        }
        form->Visible = true;
        form1.showModel();
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tab and the arrow keys among the controls, as in a dialog.
            if (::IsDialogMessageW(form1.hwnd(), &message))
                continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (second)
            ::KillTimer(nullptr, second);
        everySecond() = {};
        form1.destroyForm();
    }
    // The timers are stopped: the graph stays as the last tick left it.
    shutdownRuns(*form);
    return WindowEnd::Closed;
}

}  // namespace konsivo
