#include "widget_app.h"

#include <chrono>
#include <thread>

#include <QDeadlineTimer>

namespace konsivo::test {

QApplication& widgetApp()
{
    static int argc = 1;
    static char name[] = "konsivo-settings-gui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // One pass at a time, so that a test sees every state a timer leaves.
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace konsivo::test
