// The value label paints exactly what a plain label with the same text, colours and size paints,
// through the window's real painting, also for a text shown before and a colour changed since.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include "support/qt_app.h"
#include "ui/value_label.h"

namespace konsivo {
namespace {

using test::guiApp;

void style(QLabel& label, const QString& text, QColor ink)
{
    label.setText(text);
    label.setAutoFillBackground(true);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, ink);
    label.setPalette(palette);
    label.resize(label.fontMetrics().horizontalAdvance(text), 13);
}

TEST(ValueLabel, PaintsThePixelsOfAPlainLabel)
{
    guiApp();
    QWidget window;
    window.setFixedSize(120, 40);
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, Qt::gray);
    window.setPalette(grey);
    window.setAutoFillBackground(true);
    QLabel plain(&window);
    ValueLabel cached(&window);
    plain.move(4, 4);
    cached.move(4, 22);
    window.show();
    ASSERT_TRUE(test::waitUntil(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

    const std::size_t before = cached.keptPictures();  // the first showing's
    struct Step {
        const char* text;
        QColor ink;
    };
    const Step steps[] = {{"57", Qt::black},           {"-3", Qt::red},
                          {"110", QColor(0, 255, 0)},  {"57", Qt::black},
                          {"57", QColor(128, 0, 128)}, {"-3", Qt::red}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        style(plain, s.text, s.ink);
        style(cached, s.text, s.ink);
        window.repaint();
        const auto* shown = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
        ASSERT_NE(shown, nullptr);
        const QImage a = shown->copy(QRect(plain.pos(), plain.size()));
        const QImage b = shown->copy(QRect(cached.pos(), cached.size()));
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a, b);
        // Something was drawn: the text's ink is there.
        int ink = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                ink += a.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        EXPECT_GT(ink, 5);
    }
    // Four different texts and colours were shown, the repeated ones from what was kept.
    EXPECT_EQ(cached.keptPictures(), before + 4);
}

}  // namespace
}  // namespace konsivo
