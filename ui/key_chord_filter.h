#pragma once
// Keeps the state of the keys C and O for the chord, as the form's key messages leave it. Key
// events go to whichever child has the focus, so this watches the whole application. A key held
// on X11 arrives as repeated press and release pairs marked as auto-repeat: only a release that is
// not an auto-repeat means the key is up. When the application loses the keyboard, the releases
// go elsewhere, so both keys count as up from then on.
//
// Without a window manager the keyboard follows the pointer, and a window that moves away from
// it (the chord parks it) gets no release at all: the application keeps its keyboard and no
// event says so. Before each Timer2 tick the keys believed down are therefore checked against the
// keyboard itself; one it no longer holds is up, whichever window received its release.

#include <functional>
#include <optional>

#include <QObject>

#include "form/form_state.h"
#include "ui/x11_display.h"

namespace konsivo {

class KeyChordFilter : public QObject {
public:
    // The keys the keyboard holds now, or nothing when that cannot be told.
    using HeldKeysSource = std::function<std::optional<HeldKeys>()>;

    KeyChordFilter(QObject* parent, FormState& form, HeldKeysSource heldNow = heldKeys);

    // A key believed down that the keyboard no longer holds counts as up. Asks the keyboard only
    // while a key is believed down; a key whose key code is unknown stays as it is.
    void forgetReleasedKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormState& form_;
    HeldKeysSource heldNow_;
    // The key codes the last presses of C and O came with; 0 when the platform gives none.
    unsigned keyCodeC_ = 0;
    unsigned keyCodeO_ = 0;
};

}  // namespace konsivo
