#include "ui/window_decorations.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace konsivo {

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t MotifHintsDecorations = 1u << 1;
constexpr std::size_t MotifHintsLength = 5;
constexpr char MotifHintsName[] = "_MOTIF_WM_HINTS";

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

void askForFormDecorations(QWidget* window)
{
    // The offscreen platform answers for X11 too, with no connection behind it.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());

    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(MotifHintsName)), MotifHintsName),
        nullptr));
    if (!atom)
        return;

    std::array<std::uint32_t, MotifHintsLength> hints{};
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> current(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, id, atom->atom, atom->atom, 0, MotifHintsLength), nullptr));
    if (current && current->format == 32) {
        const auto* values =
            static_cast<const std::uint32_t*>(xcb_get_property_value(current.get()));
        const auto count = std::min<std::size_t>(
            MotifHintsLength, std::size_t(xcb_get_property_value_length(current.get())) / 4);
        std::copy(values, values + count, hints.begin());
    }
    hints[0] |= MotifHintsDecorations;
    hints[2] = FormDecorations;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32,
                        std::uint32_t(hints.size()), hints.data());
    xcb_flush(connection);
}

}  // namespace konsivo
