#pragma once
// The toolkit's accessibility bridge asks for the D-Bus session bus while the form is built. With
// no bus address in the environment, the D-Bus library looks for the user's bus socket and then
// runs dbus-launch to start a bus, and the form waits for that child on every start. Where neither
// can be had, every request for the session bus fails, now or later, and nothing in the program
// or the desktop can use one; the child is spared then.

#include <string>

namespace konsivo {

// What the D-Bus library goes by: the address variable, the user's runtime folder, the search
// path and the folder it runs its launcher from first. A null pointer is an unset variable.
struct SessionBusEnvironment {
    const char* address = nullptr;
    const char* runtimeDir = nullptr;
    const char* path = nullptr;
    std::string launcherDir = "/usr/bin";
};

// True when no session bus can be reached: no address named, no bus socket in the runtime
// folder, and no dbus-launch to run in the launcher's folder or on the search path.
bool sessionBusUnreachable(const SessionBusEnvironment& environment);

// Where the process's own environment has no session bus to reach, names an address of no
// transport the library knows, so that every request fails at once instead of after a child
// that cannot start a bus either. The program starts no programs that would inherit it. Call
// before the GUI application is made, while no other thread reads the environment.
void spareUnreachableSessionBus();

}  // namespace konsivo
