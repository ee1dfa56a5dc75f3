#pragma once
// The value label over the dial. It is repainted on nearly every tick (its text follows the
// value, and the needle's repaints pass beneath it), and a label lays its text out anew on every
// paint. This one paints each text the label's own way once, keeps the pixels that painting left
// in the window's image, and from then on only copies them.

#include <map>
#include <tuple>

#include <QImage>
#include <QLabel>

namespace konsivo {

class ValueLabel : public QLabel {
public:
    using QLabel::QLabel;

    // How many pictures of texts are kept, for tests.
    std::size_t keptPictures() const { return images_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the label's pixels depend on, apart from the font, which stays the form's.
    using Key = std::tuple<QString, QRgb, QRgb, int, int, qreal>;
    static constexpr std::size_t MaxImages = 256;

    std::map<Key, QImage> images_;
};

}  // namespace konsivo
