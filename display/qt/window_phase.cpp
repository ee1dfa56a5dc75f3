#include "display/qt/window_phase.h"

#include <memory>

#include <QApplication>
#include <QLocale>

#include "display/form_state.h"
#include "display/qt/stop_signals.h"
#include "display/qt/text_1252.h"
#include "display/qt/tform1.h"
#include "platform/sound.h"

namespace konsivo {

namespace {

constexpr const char* ApplicationTitle = "Konsivo";

}  // namespace

void RunWindowPhase(int& argc, char** argv, const StartupValues& values)
{
    QApplication app(argc, argv);
    // The name, not the display name: Qt would append a display name to every window title.
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    // The loop ends when Form1 is closed, not when its last window hides with the mixer.
    QApplication::setQuitOnLastWindowClosed(false);
    setBeepHandler([](int, int) { QApplication::beep(); });

    auto form = std::make_unique<FormState>();
    form->LevelValues = values.LevelValues;
    form->TimeControl1 = values.TimeControl1;
    form->TimeControl2 = values.TimeControl2;
    // The factors' texts use the user's decimal separator, as the desktop's number settings give it.
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.front().unicode() < 0x100)
        form->DecimalSeparator = toWindows1252(point);
    {
        TForm1 form1(*form);
        closeOnStopSignals(&form1);
        form->Visible = true;
        form1.showModel();
        QApplication::exec();
        form1.destroyForm();
    }
    setBeepHandler({});
}

}  // namespace konsivo
