#include "platform/sound.h"

#include <windows.h>

#include <utility>

namespace konsivo {
namespace {

std::function<void(int, int)>& beepHandler()
{
    static std::function<void(int, int)> handler;
    return handler;
}

}  // namespace

void beep(int frequency, int durationMs)
{
    if (beepHandler()) {
        beepHandler()(frequency, durationMs);
        return;
    }
    // The system's tone, which returns when it has sounded.
    ::Beep(DWORD(frequency), DWORD(durationMs));
}

void setBeepHandler(std::function<void(int frequency, int durationMs)> handler)
{
    beepHandler() = std::move(handler);
}

}  // namespace konsivo
