#include "platform/sound.h"

#include <utility>

#include "platform/system_sound.h"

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
    if (beepHandler())
        beepHandler()(frequency, durationMs);
    else
        systemBeep(frequency, durationMs);
}

void setBeepHandler(std::function<void(int frequency, int durationMs)> handler)
{
    beepHandler() = std::move(handler);
}

}  // namespace konsivo
