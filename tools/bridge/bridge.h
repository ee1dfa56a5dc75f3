#pragma once
// The bridge: serves the ten plant variables in the segment and keeps them in step with the PLC.
// Every poll it reads each mapped variable's bits or registers into its variable (offline while
// they cannot be read) and writes the mark texts the display has written since to the PLC.

#include "tools/bridge/mapping.h"

namespace konsivo::bridge {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;  // the segment could not be created, or was cut short under it
constexpr int ExitUsage = 2;  // a wrong command line or a bad mapping

// Set by SIGINT and SIGTERM once stopOnSignals() has run.
bool stopRequested();
void stopOnSignals();

// Creates the segment LibshSegmentName() names and serves it from the PLC until a stop is
// requested; then removes it. Every change of the connection or of a variable's state is one
// line on stderr.
int serve(const Mapping& mapping);

}  // namespace konsivo::bridge
