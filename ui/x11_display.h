#pragma once
// What the program asks of the X server itself, beside the toolkit: whether there is a display to
// open at all, the application's own connection to it, and the keys the keyboard holds down now.
// On another platform (offscreen in the tests) there is no X connection and these say so.

#include <bitset>
#include <memory>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace konsivo {

// Whether the toolkit will run on X: its X11 plugin ("xcb") is named, or no platform is and no
// Wayland session offers its own (Qt may prefer that where its Wayland plugin is installed).
bool toolkitRunsOnX(int argc, char** argv);

// The display the toolkit will open: the "-display" argument if given, else DISPLAY.
std::string displayName(int argc, char** argv);

// Whether the toolkit will find its display. missing is empty when the toolkit will not run on X
// (another platform named, or a Wayland session with no platform named) or the X server named
// answers; otherwise it says why there is no display ("DISPLAY is not set", "cannot open display
// :7"). The toolkit itself aborts the process when it finds no display, so this is asked first.
// An X server that no client holds resets itself when its last client leaves and refuses new ones
// meanwhile (a bare server with nothing else on it): keep the probe, and with it its connection,
// until the toolkit has connected.
struct DisplayProbe {
    std::string missing;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection{nullptr, nullptr};
};
DisplayProbe probeDisplay(int argc, char** argv);

// The QApplication's connection to the X server, or nullptr when it does not run on X.
xcb_connection_t* applicationConnection();

// One bit per X key code, set while the keyboard holds the key down.
using HeldKeys = std::bitset<256>;

// The keys held down now, as the X server's key map has them (one round trip); nothing when the
// application does not run on X or the server does not answer.
std::optional<HeldKeys> heldKeys();

}  // namespace konsivo
