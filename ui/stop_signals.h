#pragma once
// SIGTERM, SIGINT and SIGHUP close the main window as the operator would, so that a service
// manager's stop, a terminal's Ctrl+C or a closed session still runs the window's end and the
// finalization (status 3 and 4, the saved place) instead of killing the program half-way.

#include <functional>

#include <QObject>

namespace konsivo {

// Installs the handlers for the life of the process; a signal then runs close (which closes the
// window) from the message loop, as long as context lives. A second signal while the program ends
// changes nothing.
void closeOnStopSignals(QObject* context, std::function<void()> close);

}  // namespace konsivo
