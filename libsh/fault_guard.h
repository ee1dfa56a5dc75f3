#pragma once
// Accesses to a mapped segment that survive the segment being cut short under them.
//
// Any process of the plant's group may truncate the shared-memory object while we map it; the
// kernel then answers every access to the pages past the new end with SIGBUS. That cannot be
// prevented for a POSIX shared-memory object, so each access to the mapping runs inside
// guarded(): a SIGBUS handler of the library's own, installed once, jumps back out of the access
// when the faulting address lies in the range the calling thread guards, and the access reports
// the fault instead. Every other SIGBUS (another mapping, another thread, one sent by kill) goes to
// the handler that was in place before ours (the sanitizers', a program's own), or, when there was
// none, ends the process the default way.
//
// Rules for a guarded body: it touches nothing but the mapping and plain locals, owns nothing with
// a destructor, takes no lock and calls nothing that could be left half done (the jump does not
// unwind); a fault leaves the body's locals as they were at the fault.

#include <atomic>
#include <cstddef>

#if defined(_WIN32)

namespace libsh {

// A file mapping never shrinks under its views: there is no fault to survive, and the body runs as
// it is.
inline void installFaultHandler() {}
template <class Body> bool guarded(const unsigned char*, std::size_t, Body&& body)
{
    body();
    return true;
}

}  // namespace libsh

#else

#include <setjmp.h>

namespace libsh {

struct FaultGuard {
    sigjmp_buf resume;
    const unsigned char* begin;
    const unsigned char* end;
    FaultGuard* outer;
};

// The innermost guard of the calling thread, or null. Initial-exec, so that the signal handler
// reaches it without the allocating path of a dynamic TLS access.
extern thread_local FaultGuard* currentFaultGuard __attribute__((tls_model("initial-exec")));

// Installs the library's SIGBUS handler once per process (later calls cost one load).
void installFaultHandler();

// Runs body() with the mapping [begin, begin + length) guarded: true when it ran to its end,
// false when an access to the range raised SIGBUS (body's results are then to be ignored). The
// mask is not saved, which keeps the guard cheap: the handler runs with nothing extra blocked
// (SA_NODEFER, an empty sa_mask), so jumping out of it leaves the thread's mask as it was.
template <class Body> bool guarded(const unsigned char* begin, std::size_t length, Body&& body)
{
    FaultGuard guard;
    guard.begin = begin;
    guard.end = begin + length;
    guard.outer = currentFaultGuard;
    if (sigsetjmp(guard.resume, 0) != 0) {
        currentFaultGuard = guard.outer;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return false;
    }
    currentFaultGuard = &guard;
    // The guard is in place before the first access and stays until after the last one, as this
    // thread's own signal handler sees it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    body();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    currentFaultGuard = guard.outer;
    return true;
}

}  // namespace libsh

#endif
