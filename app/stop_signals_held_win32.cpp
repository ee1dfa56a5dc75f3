#include "app/stop_signals_held.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace konsivo {
namespace {

// How long the system is asked to wait for the orderly end after a logoff, shutdown or a closed
// console (it gives about 5 seconds for a console, up to 20 for a shutdown, then ends the process).
constexpr DWORD OrderlyEndWaitMs = 20000;

std::atomic<int> holders{0};
std::atomic<bool> pending{false};
HANDLE ended = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (holders.load() == 0)
        return FALSE;  // not held: the next handler, or the system's default, decides
    pending = true;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(ended, OrderlyEndWaitMs);
    return TRUE;
}

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The process's end lets a waiting handler go.
        std::atexit([] { ::SetEvent(ended); });
        ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    });
}

}  // namespace

StopSignalsHeld::StopSignalsHeld()
    : stopSignals_{},
      previous_{}
{
    install();
    ++holders;
}

StopSignalsHeld::~StopSignalsHeld() { --holders; }

bool StopSignalsHeld::takePending() { return pending.exchange(false); }

}  // namespace konsivo
