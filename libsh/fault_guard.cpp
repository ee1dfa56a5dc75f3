#include "libsh/fault_guard.h"

#include <signal.h>

#include <mutex>

namespace libsh {

thread_local FaultGuard* currentFaultGuard __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

struct sigaction previousAction = {};
std::once_flag installed;

// Hands a SIGBUS that is not ours to whatever would have had it without the library.
void passOn(int signal, siginfo_t* info, void* context)
{
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousAction.sa_handler == SIG_IGN) {
        // One sent by a process may be ignored; a fault cannot be, the kernel would raise it again.
        if (info->si_code <= 0)
            return;
    } else if (previousAction.sa_handler != SIG_DFL) {
        previousAction.sa_handler(signal);
        return;
    }
    // The default action: end the process by this signal, core and all, as it would have ended.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

extern "C" void onBusError(int signal, siginfo_t* info, void* context)
{
    FaultGuard* guard = currentFaultGuard;
    // si_code > 0: raised by the kernel for an access, so si_addr is the faulting address.
    if (guard && info && info->si_code > 0) {
        auto* at = static_cast<const unsigned char*>(info->si_addr);
        for (FaultGuard* g = guard; g; g = g->outer)
            if (at >= g->begin && at < g->end)
                siglongjmp(g->resume, 1);
    }
    passOn(signal, info, context);
}

}  // namespace

void installFaultHandler()
{
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
        sigemptyset(&action.sa_mask);
        // The handler in place is taken first, so that ours never runs before it knows where to
        // hand on.
        ::sigaction(SIGBUS, nullptr, &previousAction);
        ::sigaction(SIGBUS, &action, nullptr);
    });
}

}  // namespace libsh
