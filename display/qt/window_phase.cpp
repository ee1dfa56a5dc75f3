#include "display/qt/window_phase.h"

#include <memory>

#include <QApplication>

#include "display/form_state.h"
#include "display/qt/stop_signals.h"
#include "display/qt/tform1.h"
#include "files/file_names.h"
#include "platform/number_format.h"
#include "platform/sound.h"
#include "records/records_ini.h"
#include "records/run_recorder.h"

namespace konsivo {

namespace {

constexpr const char* ApplicationTitle = "Konsivo";
constexpr const char* NoSharedMemory = "QT_XCB_NO_MITSHM";

}  // namespace

void RunWindowPhase(int& argc, char** argv, const StartupValues& values)
{
    // The window repaints a few small areas 20 times a second. Through X shared memory Qt waits
    // for the server to have taken each picture before painting the next; sent over the
    // connection, the few kilobytes need no such round trip. A setting of the user's stands.
    if (!qEnvironmentVariableIsSet(NoSharedMemory))
        qputenv(NoSharedMemory, "1");
    QApplication app(argc, argv);
    // The name, not the display name: Qt would append a display name to every window title.
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    // The loop ends when Form1 is closed, not when its last window hides with the mixer.
    QApplication::setQuitOnLastWindowClosed(false);
    setBeepHandler([](int, int) { QApplication::beep(); });

    RunRecorder recorder(fileNames().DataDir + "runs/", ReadRecordsKeep(fileNames().IniFileName));
    auto form = std::make_unique<FormState>();
    form->Recorder = &recorder;
    form->LevelValues = values.LevelValues;
    form->TimeControl1 = values.TimeControl1;
    form->TimeControl2 = values.TimeControl2;
    // The factors' texts use the user's decimal separator (QApplication has taken the user's
    // locale into the C library by now).
    form->DecimalSeparator = localeDecimalSeparator();
    {
        TForm1 form1(*form);
        closeOnStopSignals(&form1);
        form->Visible = true;
        form1.showModel();
        QApplication::exec();
        form1.destroyForm();
    }
    // The timers are stopped: the graph stays as the last tick left it.
    recorder.shutdown(*form);
    setBeepHandler({});
}

}  // namespace konsivo
