#pragma once
// Holds back the stop signals (SIGTERM, SIGINT, SIGHUP) while a sequence that must not be cut
// short runs: start-up and finalization record statuses and write the main INI file, and a process
// killed half-way would leave a status that says it still runs. The window takes over the signals
// when it comes up; until then a stop request waits here and is asked for with takePending().

#include <csignal>

namespace konsivo {

class StopSignalsHeld {
public:
    StopSignalsHeld();
    // Restores the signal mask as it was; a stop request not taken with takePending() arrives then.
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

    // True when a stop signal came while held; it is consumed.
    bool takePending();

private:
    sigset_t stopSignals_;
    sigset_t previous_;
};

}  // namespace konsivo
