#pragma once
// The one QApplication of the settings widgets' tests, on the offscreen platform, and a bounded
// wait that runs the event loop.

#include <functional>

#include <QApplication>

namespace konsivo::test {

QApplication& widgetApp();

// A fixture's first base: the application exists before any widget member is made.
struct UsesWidgetApp {
    UsesWidgetApp() { widgetApp(); }
};

// Runs the event loop until done() holds or timeoutMs passes; returns done().
bool runUntil(const std::function<bool()>& done, int timeoutMs = 3000);

}  // namespace konsivo::test
