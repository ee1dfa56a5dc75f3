#include "ui/x11_display.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace konsivo {

namespace {

constexpr const char* PlatformVariable = "QT_QPA_PLATFORM";

}  // namespace

bool toolkitRunsOnX(int argc, char** argv)
{
    const char* platform = std::getenv(PlatformVariable);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            platform = argv[i + 1];
    if (platform == nullptr || *platform == '\0') {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return wayland == nullptr || *wayland == '\0';
    }
    return std::strncmp(platform, "xcb", 3) == 0;
}

std::string displayName(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0)
            return argv[i + 1];
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

DisplayProbe probeDisplay(int argc, char** argv)
{
    DisplayProbe probe;
    if (!toolkitRunsOnX(argc, argv))
        return probe;
    const std::string name = displayName(argc, argv);
    if (name.empty()) {
        probe.missing = "DISPLAY is not set";
        return probe;
    }
    probe.connection = {xcb_connect(name.c_str(), nullptr), xcb_disconnect};
    if (xcb_connection_has_error(probe.connection.get()) != 0)
        probe.missing = "cannot open display " + name;
    return probe;
}

xcb_connection_t* applicationConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::optional<HeldKeys> heldKeys()
{
    xcb_connection_t* connection = applicationConnection();
    if (connection == nullptr)
        return std::nullopt;
    std::unique_ptr<xcb_query_keymap_reply_t, void (*)(void*)> reply(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), std::free);
    if (!reply)
        return std::nullopt;
    HeldKeys keys;
    for (std::size_t code = 0; code < keys.size(); ++code)
        keys[code] = (reply->keys[code / 8] >> (code % 8)) & 1u;
    return keys;
}

}  // namespace konsivo
