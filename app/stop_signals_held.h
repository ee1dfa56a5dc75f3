#pragma once
// Holds back the stop signals (SIGTERM, SIGINT, SIGHUP) while a sequence that must not be cut
// short runs: start-up and finalization record statuses and write the main INI file, and a process
// killed half-way would leave a status that says it still runs. The window takes over the signals
// when it comes up; until then a stop request waits here and is asked for with takePending().
//
// On Windows the stop requests are the console's events: Ctrl+C, Ctrl+Break, the console closed,
// logoff and shutdown. While held they are noted and answered as handled; for the last three, after
// which the system ends the process once the handler returns, the handler waits until the program
// has ended in order (status 4), as far as the system lets it.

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
    // The signal sets of the Linux form (the Windows one keeps nothing here).
    alignas(8) unsigned char stopSignals_[128];
    alignas(8) unsigned char previous_[128];
};

}  // namespace konsivo
