#pragma once
// The main window's geometry that the views and the settings panel share: which width shows which
// view, where the C + O chord parks the window, and the place it takes when none is saved.

namespace konsivo {

// The window's width picks the view.
constexpr int DialViewWidth = 205;
constexpr int GraphViewWidth = 395;
// The settings panel shows only in a window wider than the graph view.
constexpr bool panelShown(int windowWidth) { return windowWidth > GraphViewWidth; }

// The chord parks the window here, just beyond a 1024-pixel-wide desktop. It counts as parked from
// 1023 on, while a place is saved only below 1024.
constexpr int ParkedLeft = 1024;
constexpr int ChordReturnFrom = 1023;
constexpr int SavePlaceBelow = 1024;

constexpr int DefaultWindowLeft = 100;
constexpr int DefaultWindowTop = 100;

}  // namespace konsivo
