#include "ui/window_phase.h"

#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include "files/log.h"
#include "form/form_state.h"
#include "platform/sound.h"
#include "ui/display_watch.h"
#include "ui/session_bus.h"
#include "ui/stop_signals.h"
#include "ui/tform1.h"
#include "ui/x11_display.h"
#include "window/window_form.h"

namespace konsivo {

namespace {

constexpr const char* ApplicationTitle = "Konsivo";
constexpr const char* NoSharedMemory = "QT_XCB_NO_MITSHM";

// The reason goes to the log for the plant's people and to stderr for the session's journal.
void reportNoDisplay(const std::string& logLine)
{
    WriteLog("# " + logLine);
    std::fprintf(stderr, "konsivo: %s\n", logLine.c_str());
    std::fflush(stderr);
}

}  // namespace

WindowEnd runWindowPhase(int& argc, char** argv, const StartupValues& values,
                         const WindowWiring& wiring, const EndWithoutDisplay& endWithoutDisplay)
{
    // Qt aborts the process while the application is made when it finds no display. It also
    // takes its own arguments out of argv: the display's name is kept before.
    const std::string display = displayName(argc, argv);
    DisplayProbe probe = probeDisplay(argc, argv);
    if (!probe.missing.empty()) {
        reportNoDisplay("No display: " + probe.missing);
        return WindowEnd::NoDisplay;
    }

    // The window repaints a few small areas 20 times a second. Through X shared memory Qt waits
    // for the server to have taken each picture before painting the next; sent over the
    // connection, the few kilobytes need no such round trip. A setting of the user's stands.
    if (!qEnvironmentVariableIsSet(NoSharedMemory))
        qputenv(NoSharedMemory, "1");
    spareUnreachableSessionBus();
    QApplication app(argc, argv);
    probe.connection.reset();
    // The name, not the display name: Qt would append a display name to every window title.
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    // The loop ends when Form1 is closed, not when its last window hides with the mixer.
    QApplication::setQuitOnLastWindowClosed(false);
    setBeepHandler([](int, int) { QApplication::beep(); });

    // The factors' texts use the user's decimal separator (QApplication has taken the user's
    // locale into the C library by now).
    const std::unique_ptr<FormState> form = windowForm(values, wiring);
    {
        TForm1 form1(*form, wiring.formCreate, wiring.formDestroy);
        // A stop by signal (the unit's stop, the session's end, the system's shutdown) ends the
        // program with nobody at the screen; so does a close that follows the session manager's
        // word that the session ends.
        closeOnStopSignals(&form1, [&form1] { form1.closeUnattended(); });
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &form1,
                         [&form1](QSessionManager&) { form1.markUnattended(); });
        // The window has gone with the display: its end runs as far as it can without one, and
        // then the program's, from here.
        DisplayWatch watch(nullptr, display, [&](const std::string& reason) {
            reportNoDisplay("Display lost: " + reason);
            if (const std::optional<std::string> error = form1.destroyFormWithoutDisplay())
                std::fprintf(stderr, "konsivo: %s\n", error->c_str());
            shutdownRuns(*form);
            setBeepHandler({});
            endWithoutDisplay(WindowEnd::NoDisplay);
        });
        watch.checkAfter(form1.Timer1());
        watch.checkAfter(form1.Timer2());
        QTimer second;
        if (wiring.everySecond) {
            // Coarse: the once-a-second work may fall on a wakeup the ticks make anyway.
            second.callOnTimeout([&] { wiring.everySecond(*form); });
            second.start(1000);
        }
        form->Visible = true;
        form1.showModel();
        QApplication::exec();
        form1.destroyForm();
    }
    // The timers are stopped: the graph stays as the last tick left it.
    shutdownRuns(*form);
    setBeepHandler({});
    return WindowEnd::Closed;
}

}  // namespace konsivo
