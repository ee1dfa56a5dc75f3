#pragma once
// The start-up sequence: file names, data directory, a fresh log, the main INI file, status 1,
// levels and mark times, the start counter, the settings file's path, the plant link and the ten
// variable identifiers, status 2.

#include "app/program.h"

namespace konsivo {

enum class StartupResult {
    Completed,  // the window comes next
    FatalStop,  // a missing prerequisite: no window, the reason is in the log
};

// Fills fileNames() and values. Errors it does not handle (the log cannot be created, the main INI
// file or the work file cannot be written) leave it as exceptions.
StartupResult RunStartup(StartupValues& values);

}  // namespace konsivo
