#pragma once
// The one QApplication of the widget and form tests, made on first use on the offscreen platform
// (no X server needed, windows activate by themselves), and the one wait that runs its event loop.

#include <functional>

#include <QApplication>

class QTimer;

namespace konsivo::test {

QApplication& guiApp();

// A fixture's first base: the application exists before any widget member is made.
struct UsesGuiApp {
    UsesGuiApp() { guiApp(); }
};

// Runs the event loop until done() holds or timeoutMs passes; returns done(). One pass of the
// loop at a time, so that a test sees every state a timer leaves.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000);

// Runs the event loop until timer has fired n more times, the handlers connected before this call
// having run for each; false if it has not within timeoutMs.
bool timerTicks(QTimer& timer, int n, int timeoutMs = 3000);

}  // namespace konsivo::test
