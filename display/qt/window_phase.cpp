#include "display/qt/window_phase.h"

#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>

#include "display/form_state.h"
#include "display/qt/display_watch.h"
#include "display/qt/stop_signals.h"
#include "display/qt/tform1.h"
#include "display/qt/x11_display.h"
#include "files/file_names.h"
#include "files/log.h"
#include "history/history_ini.h"
#include "history/history_writer.h"
#include "platform/number_format.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "publish/run_publishing.h"
#include "records/records_ini.h"
#include "records/run_recorder.h"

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

WindowEnd RunWindowPhase(int& argc, char** argv, const StartupValues& values,
                         const EndWithoutDisplay& endWithoutDisplay)
{
    // Qt aborts the process while the application is made when it finds no display. It also
    // takes its own arguments out of argv: the display's name is kept before.
    const std::string display = displayName(argc, argv);
    if (const std::string missing = missingDisplay(argc, argv); !missing.empty()) {
        reportNoDisplay("No display: " + missing);
        return WindowEnd::NoDisplay;
    }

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
    // The history's fault lines come from its own thread; the log is written on this one.
    HistoryWriter history(fileNames().DataDir + HistoryFileName,
                          ReadHistoryDays(fileNames().IniFileName), [&app](const std::string& line) {
                              QMetaObject::invokeMethod(
                                  &app, [line] { WriteLog(line); }, Qt::QueuedConnection);
                          });
    const auto endHistory = [&app, &history] {
        history.waitIdle();
        QCoreApplication::sendPostedEvents(&app, QEvent::MetaCall);
    };
    // Marks, runs and the state go to the plant's broker when [Publish] names one.
    const std::unique_ptr<RunPublishing> publishing = RunPublishing::FromIni(
        fileNames().IniFileName, std::string(directoryPart(fileNames().ExePath)),
        fileNames().DataDir + HistoryFileName, [](const std::string& line) { WriteLog(line); });
    recorder.setRecordClosed([&history, &publishing](const RunRecord& record,
                                                     const std::string& stem, bool first) {
        history.recordClosed(record, stem, first);
        if (publishing)
            publishing->runStored();
    });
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
        // The window has gone with the display: its end runs as far as it can without one, and
        // then the program's, from here.
        DisplayWatch watch(nullptr, display, [&](const std::string& reason) {
            reportNoDisplay("Display lost: " + reason);
            if (const std::optional<std::string> error = form1.destroyFormWithoutDisplay())
                std::fprintf(stderr, "konsivo: %s\n", error->c_str());
            recorder.shutdown(*form);
            endHistory();
            if (publishing)
                publishing->stop();
            setBeepHandler({});
            endWithoutDisplay();
        });
        watch.checkAfter(form1.Timer1());
        watch.checkAfter(form1.Timer2());
        QTimer publishSecond;
        if (publishing) {
            QObject::connect(form1.Timer1(), &QTimer::timeout,
                             [&] { publishing->afterTick(recorder.current()); });
            publishSecond.callOnTimeout([&] { publishing->everySecond(*form); });
            publishSecond.start(1000);
        }
        form->Visible = true;
        form1.showModel();
        QApplication::exec();
        form1.destroyForm();
    }
    // The timers are stopped: the graph stays as the last tick left it.
    recorder.shutdown(*form);
    endHistory();
    if (publishing)
        publishing->stop();
    setBeepHandler({});
    return WindowEnd::Closed;
}

}  // namespace konsivo
