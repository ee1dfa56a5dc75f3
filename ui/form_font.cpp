#include "ui/form_font.h"

#include <QFontDatabase>
#include <QStringList>

#include "raster/canvas.h"
#include "raster/font.h"
#include "raster/stand_in_faces.h"

namespace konsivo {

namespace {

// Used only when the canvas's face cannot be found at all.
constexpr int FallbackPixelSize = 11;

}  // namespace

QFont formFont()
{
    static const QFont font = [] {
        const Font canvasFont;  // "MS Sans Serif" 8 pt, as the form's
        const FontFaceInfo face = fontFaceInfo(canvasFont);
        QFont f;
        if (!face.file.empty()) {
            const int id = QFontDatabase::addApplicationFont(QString::fromStdString(face.file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                f = QFont(families.front());
        }
        f.setPixelSize(face.pixelSize > 0 ? face.pixelSize : FallbackPixelSize);
        f.setBold(false);
        // The canvas draws its glyphs in one colour; the form's texts look the same.
        f.setStyleStrategy(QFont::NoAntialias);
        return f;
    }();
    return font;
}

}  // namespace konsivo
