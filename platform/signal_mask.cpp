#include "platform/signal_mask.h"

#include <pthread.h>
#include <signal.h>

namespace konsivo {

static_assert(sizeof(sigset_t) <= 128);

AllSignalsBlocked::AllSignalsBlocked()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, reinterpret_cast<sigset_t*>(previous_));
}

AllSignalsBlocked::~AllSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(previous_), nullptr);
}

}  // namespace konsivo
