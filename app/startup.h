#pragma once
// The start-up sequence: file names, data directory, a fresh log, the main INI file, status 1,
// levels and mark times, the start counter, the settings file's path, the plant link and the ten
// variable identifiers, status 2.

#include <string>

#include "app/program.h"

namespace konsivo {

enum class StartupResult {
    Completed,  // the window comes next
    FatalStop,  // a missing prerequisite: no window, the reason is in the log
};

// Fills fileNames() and values; the file names follow from exePath, the running executable's path
// (tests run the sequence in their own process with a program folder of their own). Errors it does
// not handle (the log cannot be created, the main INI file or the work file cannot be written)
// leave it as exceptions.
StartupResult RunStartup(StartupValues& values, const std::string& exePath);

}  // namespace konsivo
