#pragma once
// The one QApplication of the GUI tests, made on first use on the offscreen platform (no X server
// needed, windows activate by themselves).

#include <functional>

#include <QApplication>

namespace konsivo::test {

QApplication& guiApp();

// Runs the event loop until done() holds or timeoutMs passes; returns done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 2000);

}  // namespace konsivo::test
