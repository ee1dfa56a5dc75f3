/*
 * Draws a progress bar by hand: setProgress() stores the value and asks for a repaint, and
 * paintEvent() lays ground, bar and border over one another, with the bar's length from
 * barWidth().
 */
#include "ui/gauge.h"

#include <algorithm>

#include <QPainter>

namespace konsivo {

Gauge::Gauge(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Gauge::setProgress(int progress)
{
    if (progress == progress_)
        return;
    progress_ = progress;
    update();
}

int Gauge::barWidth() const
{
    const int inner = std::max(0, width() - 2);
    // With 50 columns inside, 33 gives (1650 + 50) / 100 = 17.
    const int p = std::clamp(progress_, 0, Maximum);
    // Rounded to the nearest column.
    return (inner * p + Maximum / 2) / Maximum;
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (width() > 2 && height() > 2)
        p.fillRect(QRect(1, 1, barWidth(), height() - 2), Qt::black);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The one-pixel outline reaches one past the size given, hence the - 1.
    p.drawRect(0, 0, width() - 1, height() - 1);
}

}  // namespace konsivo
