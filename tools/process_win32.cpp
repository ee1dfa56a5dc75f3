// Ctrl+C, Ctrl+Break, the console window closed, a logoff or a shutdown stop the plant as SIGINT
// and SIGTERM do on Linux: the handler runs on a thread of the system's own and only raises the
// flag; the sleeps are short enough for the main loop to see it at once.

#include <windows.h>

#include <stdlib.h>

#include <atomic>
#include <thread>

#include "tools/tool.h"

namespace konsivo::plant {

namespace {

std::atomic<bool> stopFlag{false};
HANDLE stopEvent = nullptr;

BOOL WINAPI onConsoleEvent(DWORD)
{
    stopFlag = true;
    if (stopEvent)
        ::SetEvent(stopEvent);
    return TRUE;
}

}  // namespace

bool stopRequested() { return stopFlag; }

void stopOnSignals()
{
    if (!stopEvent)
        stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void sleepUntil(std::chrono::steady_clock::time_point until)
{
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return;
    // A stop ends the sleep early.
    if (stopEvent)
        ::WaitForSingleObject(stopEvent, DWORD(left.count()));
    else
        ::Sleep(DWORD(left.count()));
}

void setEnvironment(const char* name, const char* value) { ::_putenv_s(name, value); }

}  // namespace konsivo::plant
