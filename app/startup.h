#pragma once
// The start-up sequence: file names, data directory, a fresh log, the main INI file, status 1,
// levels and mark times, the start counter, the settings file's path, the plant link and the ten
// variable identifiers, status 2.

#include <string>

#include "app/program.h"
#include "platform/instance_lock.h"

namespace konsivo {

enum class StartupResult {
    Completed,  // the window comes next
    FatalStop,  // a missing prerequisite: no window, the reason is in the log
};

// Fills fileNames() and values; the file names follow from exePath, the running executable's path
// (tests run the sequence in their own process with a program folder of their own). instance is
// the folder's lock as the caller took it (takeInstanceLock); one it could not take is logged and
// the start goes on without it. Errors it does not handle (the log cannot be created, the main INI
// file or the work file cannot be written) leave it as exceptions.
StartupResult runStartup(StartupValues& values, const std::string& exePath,
                         const InstanceLock& instance);

// The first steps of a start, before any file of the program's is touched: the data directory
// beside exePath and the folder's lock in it. HeldByAnother: another program of this folder runs,
// and this one must leave at once.
InstanceLock::State takeInstanceLock(InstanceLock& instance, const std::string& exePath);

}  // namespace konsivo
