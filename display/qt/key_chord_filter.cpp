/*
 * Keeps the held state of C and O in the form's flags, which Timer2Timer reads to detect the
 * chord. It only observes: each event goes on to the base filter, which returns false, so the
 * widget with the focus still receives it.
 */
#include "display/qt/key_chord_filter.h"

#include <QEvent>
#include <QKeyEvent>

namespace konsivo {

KeyChordFilter::KeyChordFilter(QObject* parent, FormState& form) : QObject(parent), form_(form)
{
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
        if (key->key() == Qt::Key_C)
            form_.KeyCDown = down;
        else if (key->key() == Qt::Key_O)
            form_.KeyODown = down;
        break;
    }
    case QEvent::ApplicationDeactivate:
        form_.KeyCDown = false;
        form_.KeyODown = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace konsivo
