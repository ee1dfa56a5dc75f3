#pragma once
// The frame the form asks the window manager for: a title, a border and a minimize button, as a
// single fixed border with only the minimize icon. Qt's own request for such a window adds the
// window menu (to every window with a title-bar button) and a resize handle, so the form writes
// the decorations of its Motif hints itself. Window managers may draw more than asked (openbox
// keeps its menu, maximize and close buttons whatever the hints say).

#include <cstdint>

#include <QWidget>

namespace konsivo {

// The Motif hints' decoration bits.
constexpr std::uint32_t MotifDecorBorder = 1u << 1;
constexpr std::uint32_t MotifDecorTitle = 1u << 3;
constexpr std::uint32_t MotifDecorMinimize = 1u << 5;
constexpr std::uint32_t FormDecorations = MotifDecorBorder | MotifDecorTitle | MotifDecorMinimize;

// Replaces the decorations in the window's Motif hints, keeping the functions Qt asked for. The
// window must have its native window; call it before the window is mapped, since a window manager
// reads the hints when it frames the window. Off X11 (the offscreen platform of the tests,
// Wayland) there is nothing to ask and nothing is done.
void askForFormDecorations(QWidget* window);

}  // namespace konsivo
