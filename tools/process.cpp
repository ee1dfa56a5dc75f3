#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <csignal>

#include "tools/tool.h"

namespace konsivo::plant {

namespace {

volatile std::sig_atomic_t stopFlag = 0;

extern "C" void onStopSignal(int) { stopFlag = 1; }

}  // namespace

bool stopRequested() { return stopFlag != 0; }

void stopOnSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

void sleepUntil(std::chrono::steady_clock::time_point until)
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    if (ns <= 0)
        return;
    timespec ts{};
    ts.tv_sec = time_t(ns / 1'000'000'000);
    ts.tv_nsec = long(ns % 1'000'000'000);
    // A signal ends the sleep early.
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

void setEnvironment(const char* name, const char* value) { ::setenv(name, value, 1); }

}  // namespace konsivo::plant
