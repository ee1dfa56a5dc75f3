/*
 * Makes the one QApplication on first request and drives its event loop by polling: check the
 * condition, process events, sleep a millisecond. Timer ticks are counted through that same wait.
 */
#include "support/qt_app.h"

#include <chrono>
#include <thread>

#include <QDeadlineTimer>
#include <QTimer>

namespace konsivo::test {

QApplication& guiApp()
{
    // QApplication refers to argc and argv for as long as it lives, so they are static too.
    static int argc = 1;
    static char name[] = "konsivo-gui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // The constructor picks the platform, so this must come before it.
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

bool timerTicks(QTimer& timer, int n, int timeoutMs)
{
    int ticks = 0;
    // Connected last, so it runs after the handlers under test on every tick.
    const QMetaObject::Connection counting =
        QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    const bool ticked = waitUntil([&] { return ticks >= n; }, timeoutMs);
    // The counting handler refers to the local ticks and must be gone before this function
    // returns, on a timeout as well.
    QObject::disconnect(counting);
    return ticked;
}

}  // namespace konsivo::test
