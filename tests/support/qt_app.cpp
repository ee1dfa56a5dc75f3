#include "support/qt_app.h"

#include <chrono>
#include <thread>

#include <QDeadlineTimer>

namespace konsivo::test {

QApplication& guiApp()
{
    static int argc = 1;
    static char name[] = "konsivo-gui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName("Konsivo");
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace konsivo::test
