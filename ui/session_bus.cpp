#include "ui/session_bus.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace konsivo {

namespace {

constexpr const char* AddressVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* Launcher = "dbus-launch";
// No transport of this name exists: the library reports the address as unknown and connects to
// nothing.
constexpr const char* NoBus = "disabled:";

bool executableIn(std::string_view dir, const char* name)
{
    if (dir.empty())
        return false;
    const std::string file = std::string(dir) + "/" + name;
    return ::access(file.c_str(), X_OK) == 0;
}

// Searched as execvp searches, which searches its default path when PATH is unset.
bool launcherOnPath(const char* path)
{
    std::string_view rest(path != nullptr ? path : "/bin:/usr/bin");
    for (;;) {
        const std::size_t colon = rest.find(':');
        // An empty entry is the working directory, as for the shell.
        if (executableIn(rest.substr(0, colon).empty() ? "." : rest.substr(0, colon), Launcher))
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

bool sessionBusUnreachable(const SessionBusEnvironment& environment)
{
    // An address named, even an empty one, is the user's choice and is left to the library.
    if (environment.address != nullptr)
        return false;
    if (environment.runtimeDir != nullptr && *environment.runtimeDir != '\0' &&
        ::access((std::string(environment.runtimeDir) + "/bus").c_str(), F_OK) == 0)
        return false;
    return !executableIn(environment.launcherDir, Launcher) && !launcherOnPath(environment.path);
}

void spareUnreachableSessionBus()
{
    SessionBusEnvironment environment;
    environment.address = std::getenv(AddressVariable);
    environment.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    environment.path = std::getenv("PATH");
    if (sessionBusUnreachable(environment))
        ::setenv(AddressVariable, NoBus, 0);
}

}  // namespace konsivo
