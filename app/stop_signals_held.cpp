#include "app/stop_signals_held.h"

#include <pthread.h>
#include <signal.h>

#include <ctime>
#include <initializer_list>

namespace konsivo {

static_assert(sizeof(sigset_t) <= 128);

namespace {

sigset_t* set(unsigned char* storage) { return reinterpret_cast<sigset_t*>(storage); }

}  // namespace

StopSignalsHeld::StopSignalsHeld()
{
    sigemptyset(set(stopSignals_));
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(set(stopSignals_), s);
    pthread_sigmask(SIG_BLOCK, set(stopSignals_), set(previous_));
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, set(previous_), nullptr); }

bool StopSignalsHeld::takePending()
{
    bool taken = false;
    const timespec now{0, 0};
    while (sigtimedwait(set(stopSignals_), nullptr, &now) > 0)
        taken = true;
    return taken;
}

}  // namespace konsivo
