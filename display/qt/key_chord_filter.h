#pragma once
// Keeps the state of the keys C and O for the chord, as the form's key messages leave it. Key
// events go to whichever child has the focus, so this watches the whole application. A key held
// on X11 arrives as repeated press and release pairs marked as auto-repeat: only a release that is
// not an auto-repeat means the key is up. When the application loses the keyboard, the releases
// go elsewhere, so both keys count as up from then on.

#include <QObject>

#include "display/form_state.h"

namespace konsivo {

class KeyChordFilter : public QObject {
public:
    KeyChordFilter(QObject* parent, FormState& form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormState& form_;
};

}  // namespace konsivo
