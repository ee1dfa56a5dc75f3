#pragma once
// The form's font: the face and pixel size that stand in for "MS Sans Serif" 8 pt, the same that
// the canvases draw with, so that a label on the form and text on an image agree.

#include <QFont>

namespace konsivo {

QFont formFont();

// The height of one line of the form's font as the canvas measures it (13 pixels for the usual
// face), which lays out the correction rows; Qt's own line height of the same face can be a pixel
// less.
int formLineHeight();

}  // namespace konsivo
