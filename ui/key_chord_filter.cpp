/*
 * Tracks two flags of the form's state, KeyCDown and KeyODown, from application-wide key events,
 * and remembers the key code each press came with. forgetReleasedKeys uses those codes to clear a
 * flag whose release never arrived. It can only clear; in this code a flag is set by a press in
 * eventFilter alone.
 */
#include "ui/key_chord_filter.h"

#include <utility>

#include <QEvent>
#include <QKeyEvent>

namespace konsivo {

namespace {

// True when the keyboard is known to hold the key with keyCode no longer.
bool knownUp(const HeldKeys& held, unsigned keyCode)
{
    // Code 0 means no code was recorded, and one beyond the table cannot be looked up; both give
    // false, so the flag stays set.
    return keyCode != 0 && keyCode < held.size() && !held[keyCode];
}

}  // namespace

KeyChordFilter::KeyChordFilter(QObject* parent, FormState& form, HeldKeysSource heldNow)
    : QObject(parent),
      form_(form),
      heldNow_(std::move(heldNow))
{}

void KeyChordFilter::forgetReleasedKeys()
{
    if (!(form_.KeyCDown || form_.KeyODown) || !heldNow_)
        return;
    const std::optional<HeldKeys> held = heldNow_();
    if (!held)
        return;
    if (form_.KeyCDown && knownUp(*held, keyCodeC_))
        form_.KeyCDown = false;
    if (form_.KeyODown && knownUp(*held, keyCodeO_))
        form_.KeyODown = false;
}

bool KeyChordFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool down = event->type() == QEvent::KeyPress;
        if (!down && key->isAutoRepeat())
            break;
        // On X11 the native scan code is the X key code.
        if (key->key() == Qt::Key_C) {
            form_.KeyCDown = down;
            if (down)
                keyCodeC_ = key->nativeScanCode();
        } else if (key->key() == Qt::Key_O) {
            form_.KeyODown = down;
            if (down)
                keyCodeO_ = key->nativeScanCode();
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        form_.KeyCDown = false;
        form_.KeyODown = false;
        break;
    default: break;
    }
    // The base class returns false, so the event still goes on to its receiver; this filter only
    // watches.
    return QObject::eventFilter(watched, event);
}

}  // namespace konsivo
