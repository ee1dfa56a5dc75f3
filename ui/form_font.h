#pragma once
// The form's font: the face and pixel size that stand in for "MS Sans Serif" 8 pt, the same that
// the canvases draw with, so that a label on the form and text on an image agree.

#include <QFont>

namespace konsivo {

QFont formFont();

}  // namespace konsivo
