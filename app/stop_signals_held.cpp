/*
 * Blocks the signals in the calling thread, and threads it starts during the hold inherit that
 * mask.
 */
#include "app/stop_signals_held.h"

#include <pthread.h>

#include <ctime>
#include <initializer_list>

namespace konsivo {

StopSignalsHeld::StopSignalsHeld()
{
    sigemptyset(&stopSignals_);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSignals_, s);
    pthread_sigmask(SIG_BLOCK, &stopSignals_, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

bool StopSignalsHeld::takePending()
{
    bool taken = false;
    const timespec now{0, 0};
    // The zero timeout makes this a poll, and looping drains several pending signals, say SIGTERM
    // and SIGINT, in one call.
    while (sigtimedwait(&stopSignals_, nullptr, &now) > 0)
        taken = true;
    return taken;
}

}  // namespace konsivo
