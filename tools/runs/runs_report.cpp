// The report a quality manager files: A4, at 300 dots an inch. A title page (the plant, the period
// with its dates and zone, when and by which version it was made, what each mark is, the
// tolerance, the groups); then a page a group of runs (by recipe, order, class or day) with the
// statistics of the three marks, the group's curves over the graph's own axes with the labelled
// level lines, and a histogram of the end mark with its count axis; then the batch list, a row a
// run. Every page names the plant and the period and has its number. Texts that do not fit their
// place (long plant names, recipe codes, blocks that hold no text) are wrapped or shortened with an
// ellipsis, never cut at the page's edge.

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "run/batch_text.h"
#include "tools/runs/runs_cli.h"
#include "tools/runs/runs_fields.h"

#ifndef KONSIVO_VERSION
#define KONSIVO_VERSION "unknown"
#endif

namespace konsivo::runs {

namespace {

// The graph's axes: 96 seconds at 4 points a second, 165 consistency units above the time axis.
constexpr double AxisSeconds = 96.0;
constexpr double AxisUnits = 165.0;
constexpr int PointsPerSecond = 4;
constexpr int Dpi = 300;
const QColor LevelColour(220, 0, 0);
const QColor BarColour(40, 90, 170);
const QColor RuleColour(150, 150, 150);
const QColor GridColour(200, 200, 200);
const QColor StripeColour(238, 238, 238);

// Lengths on the page, in dots at 300 dpi.
constexpr int mm(double millimetres) { return int(millimetres * Dpi / 25.4 + 0.5); }

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

QString batchText(const std::string& block) { return q(konsivo::batchText(block)); }

QString offsetText(int seconds)
{
    const int minutes = std::abs(seconds) / 60;
    return QString("UTC%1%2:%3")
        .arg(seconds < 0 ? '-' : '+')
        .arg(minutes / 60, 2, 10, QChar('0'))
        .arg(minutes % 60, 2, 10, QChar('0'));
}

// What the report says the times are: "UTC" or "local time (Europe/Berlin, UTC+01:00)", the
// offsets of the times given.
QString zoneName(const Zone& zone, std::int64_t fromMs, std::int64_t toMs)
{
    if (zone.utc)
        return "UTC";
    const int first = zone.offsetSeconds(fromMs);
    const int last = zone.offsetSeconds(toMs);
    QString offsets = offsetText(first);
    if (last != first)
        offsets += " and " + offsetText(last);
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return "local time (" + (id.isEmpty() ? QString() : QString::fromUtf8(id) + ", ") + offsets +
        ")";
}

struct Group {
    QString key;
    QString title;
    std::vector<const MeasurementRun*> runs;
};

QString keyOf(const MeasurementRun& r, const std::string& by, const Zone& zone)
{
    if (by == "recipe")
        return batchText(r.recipeCode);
    if (by == "order")
        return batchText(r.orderCode);
    if (by == "class")
        return QString::number(r.degree);
    return q(zone.dayText(r.startUtcMs));
}

QString groupTitle(const std::string& by, const QString& key)
{
    const QString shown = key.isEmpty() ? QString("(none)") : key;
    if (by == "recipe")
        return "Recipe " + shown;
    if (by == "order")
        return "Order " + shown;
    if (by == "class")
        return "Class " + shown;
    return "Day " + shown;
}

bool outside(const MeasurementRun& r, const RunMark& m, std::int32_t tolerance)
{
    // A run without a level has no mark outside the tolerance.
    return m.taken && r.level && std::abs(m.value - *r.level) > tolerance;
}

struct Stats {
    int count = 0;
    double mean = 0, min = 0, max = 0, deviation = 0;
    int outside = 0;
    int leftOut = 0;  // taken after the end mark, and not counted
};

Stats statsOf(const std::vector<const MeasurementRun*>& runs, const MarkName& mark,
              const ReportOptions& o)
{
    Stats s;
    double sum = 0;
    std::vector<double> values;
    for (const MeasurementRun* r : runs) {
        const RunMark& m = r->mark(mark.kind);
        if (!m.taken)
            continue;
        if (!o.afterEnd && afterEnd(*r, mark.kind)) {
            ++s.leftOut;
            continue;
        }
        const double v = m.value;
        s.min = s.count == 0 ? v : std::min(s.min, v);
        s.max = s.count == 0 ? v : std::max(s.max, v);
        ++s.count;
        sum += v;
        values.push_back(v);
        s.outside += outside(*r, m, o.tolerance);
    }
    if (s.count > 0) {
        s.mean = sum / s.count;
        double squares = 0;
        for (double v : values)
            squares += (v - s.mean) * (v - s.mean);
        // The sample's standard deviation; one value has none.
        s.deviation = s.count > 1 ? std::sqrt(squares / (s.count - 1)) : 0;
    }
    return s;
}

QString fixed(double v) { return QString::number(v, 'f', 1); }

QString thousands(std::size_t n)
{
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ',');
    return digits;
}

// The marks outside the tolerance, and the flags of flagsOf, as the batch list shows them.
QString batchFlags(const MeasurementRun& r, std::int32_t tolerance)
{
    QStringList out;
    for (const MarkName& m : Marks)
        if (outside(r, r.mark(m.kind), tolerance))
            out << m.title;
    QStringList flags;
    if (!out.isEmpty())
        flags << "outside: " + out.join(", ");
    for (const std::string& f : flagsOf(r))
        flags << q(f);
    return flags.join("; ");
}

// A value per dot of the overlay: how many curves pass it. Each curve adds one to the dots of its
// line, three dots wide.
class CurveDensity {
public:
    CurveDensity(int width, int height)
        : width_(width),
          height_(height),
          counts_(std::size_t(width) * std::size_t(height), 0)
    {}

    void add(const std::vector<RunPoint>& points)
    {
        ++serial_;
        const double sx = width_ / AxisSeconds / PointsPerSecond;
        const double sy = height_ / AxisUnits;
        auto x = [&](std::size_t i) { return int(double(i) * sx + 0.5); };
        auto y = [&](std::size_t i) {
            return int(std::floor(height_ - points[i].value * sy + 0.5));
        };
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            line(x(i), y(i), x(i + 1), y(i + 1));
        if (points.size() == 1)
            dot(0, y(0));
    }

    // Grey levels: white where no curve passes, from a mid grey for one curve to black for the
    // most, on a logarithmic scale so that a lone curve among thousands still shows.
    QImage image() const
    {
        QImage img(width_, height_, QImage::Format_RGB32);
        std::uint32_t most = 1;
        for (std::uint32_t c : counts_)
            most = std::max(most, c & CountMask);
        const double scale = most > 1 ? 1.0 / std::log(double(most)) : 0;
        for (int y = 0; y < height_; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < width_; ++x) {
                const std::uint32_t c =
                    counts_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] & CountMask;
                const int grey = c == 0 ? 255 : int(150 - 150 * std::log(double(c)) * scale);
                line[x] = qRgb(grey, grey, grey);
            }
        }
        // The grid, every 10 seconds and 20 units, under the curves.
        const QRgb grid = GridColour.rgb();
        for (int s = 10; s < 96; s += 10) {
            const int x = int(std::lround(s / AxisSeconds * width_));
            for (int y = 0; y < height_; ++y)
                for (int dx = 0; dx < 2 && x + dx < width_; ++dx)
                    if (img.pixel(x + dx, y) == qRgb(255, 255, 255))
                        img.setPixel(x + dx, y, grid);
        }
        for (int v = 20; v <= 160; v += 20) {
            const int y = int(std::lround(height_ - v / AxisUnits * height_));
            for (int dy = 0; dy < 2 && y + dy < height_; ++dy) {
                QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y + dy));
                for (int x = 0; x < width_; ++x)
                    if (line[x] == qRgb(255, 255, 255))
                        line[x] = grid;
            }
        }
        return img;
    }

private:
    // The low 20 bits count curves; the high 12 the serial of the last curve that counted here,
    // so that a curve's own crossings and joints count once.
    static constexpr std::uint32_t CountMask = 0xFFFFF;

    void count(int x, int y)
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        std::uint32_t& c = counts_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
        const std::uint32_t tag = (serial_ & 0xFFF) << 20;
        if ((c & ~CountMask) == tag && (c & CountMask) != 0)
            return;
        c = tag | std::min<std::uint32_t>((c & CountMask) + 1, CountMask);
    }

    void dot(int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                count(x + dx, y + dy);
    }

    // Bresenham's line, three dots across its main direction.
    void line(int x0, int y0, int x1, int y1)
    {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const bool flat = dx >= -dy;
        const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            for (int k = -1; k <= 1; ++k)
                flat ? count(x0, y0 + k) : count(x0 + k, y0);
            if (x0 == x1 && y0 == y1)
                return;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += stepX;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += stepY;
            }
        }
    }

    int width_, height_;
    std::vector<std::uint32_t> counts_;
    std::uint32_t serial_ = 0;
};

// The batch list's columns: title, share of the width, right-aligned.
struct Column {
    const char* title;
    double width;
    bool right;
};
const Column BatchColumns[] = {
    {"Start", 0.15, false},   {"Order", 0.10, false},      {"Recipe", 0.10, false},
    {"State", 0.055, false},  {"Volume", 0.06, false},     {"Class", 0.05, true},
    {"Level", 0.05, true},    {"Time mark 1", 0.08, true}, {"Time mark 2", 0.08, true},
    {"End mark", 0.08, true}, {"Flags", 0.195, false},
};

class Report {
public:
    Report(QPdfWriter& pdf, QPainter& p, const std::vector<MeasurementRun>& runs,
           const ReportOptions& o)
        : pdf_(pdf),
          p_(p),
          runs_(runs),
          o_(o),
          page_(0, 0, pdf.width(), pdf.height()),
          area_(page_.adjusted(mm(16), mm(14), -mm(16), -mm(14)))
    {
        body_ = font(9);
        small_ = font(7.5);
        const std::int64_t from = o.fromUtcMs ? *o.fromUtcMs
            : runs.empty()                    ? 0
                                              : runs.front().startUtcMs;
        // A day's --to is the next day's start: the period ends a millisecond before it.
        const std::int64_t to = o.toUtcMs ? *o.toUtcMs - 1
            : runs.empty()                ? 0
                                          : runs.back().startUtcMs;
        period_ = periodText(from, to);
        zoneName_ = zoneName(o.zone, from, to);
        std::map<QString, Group> byKey;
        for (const MeasurementRun& r : runs) {
            Group& g = byKey[keyOf(r, o.by, o.zone)];
            g.runs.push_back(&r);
        }
        for (auto& [key, g] : byKey) {
            g.key = key;
            g.title = groupTitle(o.by, key);
            groups_.push_back(std::move(g));
        }
        layOutBatchList();
        pageCount_ = 1 + int(groups_.size()) + int(batchPages_.size());
    }

    void write()
    {
        titlePage();
        for (const Group& g : groups_) {
            newPage();
            groupPage(g);
        }
        for (std::size_t i = 0; i < batchPages_.size(); ++i) {
            newPage();
            batchPage(batchPages_[i], i == 0);
        }
    }

private:
    QFont font(double points, bool bold = false) const
    {
        QFont f("Liberation Sans");
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    // Metrics at the page's resolution, not the screen's.
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, &pdf_); }

    QString periodText(std::int64_t from, std::int64_t to) const
    {
        if (runs_.empty() && !o_.fromUtcMs && !o_.toUtcMs)
            return "no runs";
        auto day = [&](std::int64_t ms) { return q(o_.zone.minuteText(ms)); };
        return day(from) + " to " + day(to);
    }

    void newPage()
    {
        pdf_.newPage();
        ++pageNumber_;
    }

    // The plant and the period above, the page's number below, on every page.
    void frame(const QString& heading)
    {
        p_.setPen(Qt::black);
        p_.setFont(small_);
        const QFontMetricsF fm = metrics(small_);
        const QString right = "Period " + period_ + ", " + zoneName_;
        const double rightWidth = std::min(fm.horizontalAdvance(right) + 1, area_.width() * 0.6);
        const QString left =
            fm.elidedText(plantTitle(), Qt::ElideRight, area_.width() - rightWidth - mm(5));
        const QRectF top(area_.left(), area_.top(), area_.width(), fm.height());
        p_.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, left);
        p_.drawText(top, Qt::AlignRight | Qt::AlignVCenter,
                    fm.elidedText(right, Qt::ElideRight, rightWidth));
        p_.setPen(QPen(RuleColour, 2));
        p_.drawLine(QPointF(area_.left(), top.bottom() + mm(1)),
                    QPointF(area_.right(), top.bottom() + mm(1)));
        const QRectF bottom(area_.left(), area_.bottom() - fm.height(), area_.width(), fm.height());
        p_.drawLine(QPointF(area_.left(), bottom.top() - mm(1)),
                    QPointF(area_.right(), bottom.top() - mm(1)));
        p_.setPen(Qt::black);
        p_.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                    "Konsivo consistency report, made " + made());
        p_.drawText(bottom, Qt::AlignRight | Qt::AlignVCenter,
                    QString("Page %1 of %2").arg(pageNumber_).arg(pageCount_));
        if (!heading.isEmpty()) {
            const QFont h = font(13, true);
            p_.setFont(h);
            const QFontMetricsF hm = metrics(h);
            p_.drawText(QRectF(area_.left(), contentTop() - hm.height() - mm(3), area_.width(),
                               hm.height()),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        hm.elidedText(heading, Qt::ElideRight, area_.width()));
            p_.setFont(body_);
        }
    }

    double contentTop() const { return area_.top() + mm(16); }
    double contentBottom() const { return area_.bottom() - metrics(small_).height() - mm(4); }

    QString plantTitle() const
    {
        return o_.plant.empty() ? QString("Consistency report")
                                : "Consistency report \u2013 " + q(o_.plant);
    }

    QString made() const
    {
        if (made_.isEmpty())
            made_ = q(o_.zone.text(QDateTime::currentMSecsSinceEpoch())) + " by konsivo-runs " +
                KONSIVO_VERSION;
        return made_;
    }

    // Text wrapped into the width from y on; the y below it.
    double paragraph(double y, const QString& text, const QFont& f, double indent = 0)
    {
        p_.setFont(f);
        const QRectF box(area_.left() + indent, y, area_.width() - indent, area_.height());
        const QRectF used = p_.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, text);
        p_.drawText(box, Qt::TextWordWrap | Qt::AlignLeft, text);
        return used.bottom();
    }

    // A label and its wrapped text beside it; the y below both.
    double field(double y, const QString& label, const QString& text)
    {
        const double labelWidth = mm(42);
        p_.setFont(font(10, true));
        p_.drawText(QRectF(area_.left(), y, labelWidth, mm(10)), Qt::AlignLeft | Qt::AlignTop,
                    label);
        return paragraph(y, text, font(10), labelWidth) + mm(3);
    }

    void titlePage()
    {
        ++pageNumber_;
        frame({});
        double y = contentTop() + mm(20);
        p_.setPen(Qt::black);
        y = paragraph(y, "Consistency report", font(24, true)) + mm(4);
        if (!o_.plant.empty())
            y = paragraph(y, q(o_.plant), font(16)) + mm(10);
        else
            y += mm(10);
        std::size_t total = runs_.size();
        y = field(y, "Period", period_ + "\n" + zoneName_);
        y = field(y, "Runs",
                  thousands(total) +
                      (groups_.empty() ? QString()
                                       : QString(" in %1 %2 by %3")
                                             .arg(groups_.size())
                                             .arg(groups_.size() == 1 ? "group" : "groups")
                                             .arg(q(o_.by))));
        y = field(y, "Made", made());
        y = field(y, "Time mark 1",
                  "the value shown at the first time control's second of the run "
                  "(TimeControl1, as set when the run started)");
        y = field(y, "Time mark 2",
                  "the value shown at the second time control's second (TimeControl2)");
        y = field(y, "End mark", "the value shown when the plant signalled the end of the run");
        y = field(y, "Tolerance",
                  QString("a mark is outside when it differs from its class's level line by "
                          "more than \u00b1%1")
                      .arg(o_.tolerance));
        y = field(y, "After the end",
                  o_.afterEnd
                      ? QString("time marks taken after the run's end mark (the emptying mixer) "
                                "are counted in the statistics")
                      : QString("time marks taken after the run's end mark (the emptying mixer) "
                                "are flagged \u201cafter end\u201d and left out of the "
                                "statistics"));
        y += mm(6);
        p_.setFont(font(11, true));
        p_.drawText(QRectF(area_.left(), y, area_.width(), mm(8)), Qt::AlignLeft, "Contents");
        y += mm(9);
        p_.setFont(body_);
        const QFontMetricsF fm = metrics(body_);
        const double line = fm.height() * 1.3;
        int page = 2;
        // at 0: an entry without a page.
        auto entry = [&](const QString& text, int at) {
            if (y + line > contentBottom())
                return;
            const QString number = at > 0 ? QString::number(at) : QString();
            const double nw = fm.horizontalAdvance(number);
            p_.drawText(QRectF(area_.left(), y, area_.width() - nw - mm(5), line),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(text, Qt::ElideRight, area_.width() - nw - mm(5)));
            p_.drawText(QRectF(area_.left(), y, area_.width(), line),
                        Qt::AlignRight | Qt::AlignVCenter, number);
            y += line;
        };
        const std::size_t shown = std::min<std::size_t>(groups_.size(), 40);
        for (std::size_t i = 0; i < shown; ++i)
            entry(groups_[i].title + QString(" (%1 runs)").arg(thousands(groups_[i].runs.size())),
                  page++);
        if (shown < groups_.size()) {
            entry(QString("\u2026 and %1 more groups").arg(groups_.size() - shown), page);
            page += int(groups_.size() - shown);
        }
        if (groups_.empty())
            entry("No runs in the period", 0);
        if (!batchPages_.empty())
            entry("Batch list", 1 + int(groups_.size()) + 1);
    }

    void groupPage(const Group& g)
    {
        frame(g.title +
              QString(" \u2013 %1 %2")
                  .arg(thousands(g.runs.size()))
                  .arg(g.runs.size() == 1 ? "run" : "runs"));
        double y = contentTop();
        y = statistics(g, y) + mm(10);
        const double axisRoom = mm(12);
        const QRectF graph(area_.left() + axisRoom, y + mm(6), area_.width() - axisRoom - mm(2),
                           mm(95));
        overlay(g, graph);
        const QRectF bars(area_.left() + axisRoom, graph.bottom() + mm(26),
                          area_.width() - axisRoom - mm(2),
                          contentBottom() - graph.bottom() - mm(26) - mm(14));
        histogram(g, bars);
    }

    double statistics(const Group& g, double top)
    {
        const QStringList head{"Mark",
                               "Runs",
                               "Mean",
                               "Min",
                               "Max",
                               "Std dev",
                               QString("Outside \u00b1%1").arg(o_.tolerance),
                               "After end"};
        const double widths[] = {0.2, 0.1, 0.1, 0.1, 0.1, 0.12, 0.14, 0.14};
        const QFontMetricsF fm = metrics(body_);
        const double rowHeight = fm.height() * 1.6;
        auto row = [&](double y, const QStringList& cells, bool bold) {
            p_.setFont(font(9, bold));
            double x = area_.left();
            for (qsizetype i = 0; i < cells.size(); ++i) {
                const double w = widths[i] * area_.width();
                p_.drawText(QRectF(x + mm(1), y, w - mm(2), rowHeight),
                            (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, cells[i]);
                x += w;
            }
        };
        p_.setPen(Qt::black);
        row(top, head, true);
        p_.setPen(QPen(Qt::black, 2));
        p_.drawLine(QPointF(area_.left(), top + rowHeight),
                    QPointF(area_.right(), top + rowHeight));
        double y = top + rowHeight;
        for (const MarkName& m : Marks) {
            const Stats s = statsOf(g.runs, m, o_);
            QString title = m.title;
            title[0] = title[0].toUpper();
            const QString dash = "\u2013";
            const QString leftOut =
                o_.afterEnd || m.kind == EndMark ? dash : QString::number(s.leftOut);
            p_.setPen(Qt::black);
            if (s.count == 0)
                row(y, {title, "0", dash, dash, dash, dash, dash, leftOut}, false);
            else
                row(y,
                    {title, QString::number(s.count), fixed(s.mean), fixed(s.min), fixed(s.max),
                     s.count > 1 ? fixed(s.deviation) : dash,
                     QString("%1 (%2 %)")
                         .arg(s.outside)
                         .arg(QString::number(100.0 * s.outside / s.count, 'f', 0)),
                     leftOut},
                    false);
            y += rowHeight;
            p_.setPen(QPen(GridColour, 2));
            p_.drawLine(QPointF(area_.left(), y), QPointF(area_.right(), y));
        }
        p_.setPen(Qt::black);
        p_.setFont(small_);
        const QString note = o_.afterEnd
            ? QString("Time marks after the end mark are counted.")
            : QString("Time marks taken after the end mark are left out (After end).");
        p_.drawText(QRectF(area_.left(), y + mm(1), area_.width(), fm.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, note);
        return y + mm(1) + fm.height();
    }

    void overlay(const Group& g, const QRectF& box)
    {
        p_.setFont(font(11, true));
        p_.setPen(Qt::black);
        p_.drawText(QRectF(box.left() - mm(12), box.top() - mm(14), area_.width(), mm(7)),
                    Qt::AlignLeft | Qt::AlignVCenter, "Curves");
        p_.setFont(small_);
        auto at = [&](double seconds, double value) {
            return QPointF(box.left() + seconds / AxisSeconds * box.width(),
                           box.bottom() - value / AxisUnits * box.height());
        };
        // Whole dots, so that the curves' picture lies on the page's own dots.
        const QRect dots = box.toAlignedRect();
        CurveDensity density(dots.width(), dots.height());
        for (const MeasurementRun* r : g.runs)
            density.add(r->points);
        // Lossless (not JPEG), at one image dot a page dot: sharp when printed.
        p_.setRenderHint(QPainter::LosslessImageRendering);
        p_.drawImage(dots, density.image());
        p_.setPen(QPen(Qt::black, 3));
        p_.drawRect(box);
        const QFontMetricsF fm = metrics(small_);
        for (int s = 0; s <= 90; s += 10)
            p_.drawText(QRectF(at(s, 0) + QPointF(-mm(6), mm(1)), QSizeF(mm(12), fm.height())),
                        Qt::AlignHCenter | Qt::AlignTop, QString::number(s));
        p_.drawText(
            QRectF(box.left(), box.bottom() + mm(1) + fm.height(), box.width(), fm.height()),
            Qt::AlignHCenter | Qt::AlignTop, "seconds of the run");
        for (int v = 0; v <= 160; v += 20)
            p_.drawText(
                QRectF(at(0, v) + QPointF(-mm(11), -fm.height() / 2), QSizeF(mm(10), fm.height())),
                Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        // The level lines of the group's classes, labelled at the right.
        std::map<std::int32_t, std::set<std::int32_t>> classesAt;
        for (const MeasurementRun* r : g.runs)
            if (r->level)
                classesAt[*r->level].insert(r->degree);
        p_.save();
        p_.setClipRect(box);
        p_.setPen(QPen(LevelColour, 4));
        for (const auto& [level, classes] : classesAt)
            p_.drawLine(at(0, level), at(AxisSeconds, level));
        p_.restore();
        double lastLabelTop = box.bottom() + fm.height();
        p_.setFont(small_);
        for (const auto& [level, classes] : classesAt) {
            QStringList names;
            for (std::int32_t c : classes)
                names << QString::number(c);
            const QString label =
                QString("%1 %2, level %3")
                    .arg(classes.size() == 1 ? "class" : "classes", names.join(", "))
                    .arg(level);
            const double w = fm.horizontalAdvance(label) + mm(2);
            double top = std::clamp(at(0, level).y() - fm.height() - 2, box.top() + 2,
                                    box.bottom() - fm.height() - 2);
            // Labels of close levels stand one above the other.
            top = std::min(top, lastLabelTop - fm.height());
            lastLabelTop = top;
            const QRectF r(box.right() - w - mm(1), top, w, fm.height());
            p_.fillRect(r, QColor(255, 255, 255, 220));
            p_.setPen(LevelColour);
            p_.drawText(r, Qt::AlignCenter, label);
        }
        p_.setPen(Qt::black);
    }

    void histogram(const Group& g, const QRectF& box)
    {
        p_.setFont(font(11, true));
        p_.setPen(Qt::black);
        p_.drawText(QRectF(box.left() - mm(12), box.top() - mm(10), area_.width(), mm(7)),
                    Qt::AlignLeft | Qt::AlignVCenter, "End mark values");
        p_.setFont(small_);
        const QFontMetricsF fm = metrics(small_);
        std::vector<std::int32_t> values;
        for (const MeasurementRun* r : g.runs)
            if (r->mark(EndMark).taken)
                values.push_back(r->mark(EndMark).value);
        p_.setPen(QPen(Qt::black, 3));
        p_.drawLine(box.bottomLeft(), box.bottomRight());
        p_.drawLine(box.bottomLeft(), box.topLeft());
        if (values.empty()) {
            p_.drawText(box, Qt::AlignCenter, "no end marks");
            return;
        }
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        // Bins of 5 units, or wider so that at most 24 bars stand side by side.
        int bin = 5;
        while ((*hi - *lo) / bin + 1 > 24)
            bin += 5;
        auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        // An empty bin either side, and at least seven bins, so that a few values stand as bars
        // among others rather than filling the width.
        int first = floorDiv(*lo, bin) - 1;
        int last = floorDiv(*hi, bin) + 1;
        while (last - first + 1 < 7) {
            --first;
            if (last - first + 1 < 7)
                ++last;
        }
        std::vector<int> counts(std::size_t(last - first + 1), 0);
        for (std::int32_t v : values)
            ++counts[std::size_t(floorDiv(v, bin) - first)];
        const int most = *std::max_element(counts.begin(), counts.end());
        // The count axis: a step of 1, 2 or 5 times a power of ten, about six of them.
        int step = 1;
        for (int base = 1;; base *= 10) {
            if (most / (base) <= 6) {
                step = base;
                break;
            }
            if (most / (2 * base) <= 6) {
                step = 2 * base;
                break;
            }
            if (most / (5 * base) <= 6) {
                step = 5 * base;
                break;
            }
        }
        const int top = (most + step - 1) / step * step;
        for (int c = 0; c <= top; c += step) {
            const double y = box.bottom() - double(c) / top * box.height();
            if (c > 0) {
                p_.setPen(QPen(GridColour, 1));
                p_.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
            }
            p_.setPen(Qt::black);
            p_.drawText(QRectF(box.left() - mm(11), y - fm.height() / 2, mm(10), fm.height()),
                        Qt::AlignRight | Qt::AlignVCenter, QString::number(c));
        }
        p_.save();
        p_.translate(box.left() - mm(12) - fm.height(), box.center().y());
        p_.rotate(-90);
        p_.drawText(QRectF(-box.height() / 2, 0, box.height(), fm.height()), Qt::AlignCenter,
                    "runs");
        p_.restore();
        const double width = box.width() / double(counts.size());
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const double h = double(counts[i]) / top * box.height();
            const QRectF bar(box.left() + double(i) * width + width * 0.1, box.bottom() - h,
                             width * 0.8, h);
            p_.fillRect(bar, BarColour);
            const int from = (first + int(i)) * bin;
            const QString range = QString("%1\u2013%2").arg(from).arg(from + bin - 1);
            p_.setPen(Qt::black);
            if (counts[i] > 0 && bar.height() > fm.height() + 2)
                p_.drawText(QRectF(bar.left(), bar.top() - fm.height(), bar.width(), fm.height()),
                            Qt::AlignHCenter | Qt::AlignBottom, QString::number(counts[i]));
            else if (counts[i] > 0)
                p_.drawText(QRectF(bar.left() - width, bar.top() - fm.height(),
                                   bar.width() + 2 * width, fm.height()),
                            Qt::AlignHCenter | Qt::AlignBottom, QString::number(counts[i]));
            p_.drawText(
                QRectF(box.left() + double(i) * width, box.bottom() + mm(1), width, fm.height()),
                Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(range, Qt::ElideRight, width));
        }
        p_.drawText(
            QRectF(box.left(), box.bottom() + mm(1) + fm.height(), box.width(), fm.height()),
            Qt::AlignHCenter | Qt::AlignTop, QString("end mark value, %1 units a bar").arg(bin));
    }

    // The batch list's pages: the runs each holds. A row is one line high, but for its flags,
    // which wrap to as many lines as they need.
    void layOutBatchList()
    {
        if (runs_.empty())
            return;
        const QFontMetricsF fm = metrics(small_);
        rowHeight_ = fm.height() * 1.35;
        const double flagsWidth =
            BatchColumns[std::size(BatchColumns) - 1].width * area_.width() - mm(1.5);
        // Room below the head (two lines) and above the note under the list.
        const double room = contentBottom() - contentTop() - rowHeight_ * 3.5 - mm(2);
        double used = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            BatchRow row{batchFlags(runs_[i], o_.tolerance), 1};
            if (fm.horizontalAdvance(row.flags) > flagsWidth)
                row.lines = std::max(1,
                                     int(std::lround(fm.boundingRect(QRectF(0, 0, flagsWidth, 1e6),
                                                                     Qt::TextWordWrap, row.flags)
                                                         .height() /
                                                     fm.lineSpacing())));
            const double height = rowHeight_ + (row.lines - 1) * fm.lineSpacing();
            if (used + height > room && i > first) {
                batchPages_.push_back({first, i});
                first = i;
                used = 0;
            }
            used += height;
            batchRows_.push_back(std::move(row));
        }
        batchPages_.push_back({first, runs_.size()});
    }

    void batchPage(std::pair<std::size_t, std::size_t> rows, bool first)
    {
        frame(first ? QString("Batch list") : QString("Batch list (continued)"));
        const QFontMetricsF fm = metrics(small_);
        const QFont bold = font(7.5, true);
        double y = contentTop();
        // A row's texts on one baseline, each shortened with an ellipsis to its column (a
        // thousand rows a page: drawn at a point, without a layout of their own).
        auto cells = [&](double top, const QStringList& texts, const QFont& f) {
            p_.setFont(f);
            const QFontMetricsF m = metrics(f);
            const double baseline = top + (rowHeight_ - m.height()) / 2 + m.ascent();
            double x = area_.left();
            for (std::size_t i = 0; i < std::size(BatchColumns); ++i) {
                const double w = BatchColumns[i].width * area_.width();
                const double inner = w - mm(1.5);
                // Most texts come again and again (orders, recipes, marks): each is measured
                // and shortened once a column.
                const QString& text = texts[qsizetype(i)];
                auto [fitted, isNew] = fitted_[i].try_emplace(text);
                if (isNew) {
                    QString t = text;
                    if (m.horizontalAdvance(t) > inner)
                        t = m.elidedText(t, Qt::ElideRight, inner);
                    fitted->second = {t, m.horizontalAdvance(t)};
                }
                const QString& t = fitted->second.first;
                const double tw = fitted->second.second;
                const double at = BatchColumns[i].right ? x + mm(0.75) + inner - tw : x + mm(0.75);
                p_.drawText(QPointF(at, baseline), t);
                x += w;
            }
        };
        // The head's titles wrap to two lines.
        auto heads = [&](double top, double height) {
            p_.setFont(bold);
            double x = area_.left();
            for (const Column& c : BatchColumns) {
                const double w = c.width * area_.width();
                p_.drawText(QRectF(x + mm(0.75), top, w - mm(1.5), height),
                            (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom |
                                Qt::TextWordWrap,
                            c.title);
                x += w;
            }
        };
        p_.setPen(Qt::black);
        heads(y, 2 * rowHeight_);
        y += 2 * rowHeight_ + mm(0.5);
        p_.setPen(QPen(Qt::black, 2));
        p_.drawLine(QPointF(area_.left(), y), QPointF(area_.right(), y));
        for (std::size_t i = rows.first; i < rows.second; ++i) {
            const MeasurementRun& r = runs_[i];
            QStringList texts{q(o_.zone.sheetText(r.startUtcMs)),
                              batchText(r.orderCode),
                              batchText(r.recipeCode),
                              batchText(r.batchState),
                              batchText(r.batchVolume),
                              QString::number(r.degree),
                              r.level ? QString::number(*r.level) : QString("\u2013")};
            for (const MarkName& m : Marks) {
                const RunMark& mark = r.mark(m.kind);
                texts << (mark.taken ? QString::fromStdString(mark.text) : QString("\u2013"));
            }
            const BatchRow& row = batchRows_[i];
            texts << (row.lines == 1 ? row.flags : QString());
            const double height = rowHeight_ + (row.lines - 1) * fm.lineSpacing();
            if ((i - rows.first) % 2 == 1)
                p_.fillRect(QRectF(area_.left(), y, area_.width(), height), StripeColour);
            p_.setPen(Qt::black);
            cells(y, texts, small_);
            if (row.lines > 1) {
                const double w = BatchColumns[std::size(BatchColumns) - 1].width * area_.width();
                p_.drawText(QRectF(area_.right() - w + mm(0.75), y + (rowHeight_ - fm.height()) / 2,
                                   w - mm(1.5), height),
                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row.flags);
            }
            y += height;
        }
        p_.setFont(small_);
        p_.drawText(QRectF(area_.left(), y + mm(1), area_.width(), fm.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    "Start in " + zoneName_ +
                        ". Marks as the plant got them (value\u00b0/second).");
    }

    QPdfWriter& pdf_;
    QPainter& p_;
    const std::vector<MeasurementRun>& runs_;
    const ReportOptions& o_;
    QRect page_, area_;
    QFont body_, small_;
    QString period_, zoneName_;
    mutable QString made_;
    std::vector<Group> groups_;
    struct BatchRow {
        QString flags;
        int lines;
    };
    std::vector<BatchRow> batchRows_;
    // A batch column's texts as shortened to fit, with their widths.
    std::array<std::map<QString, std::pair<QString, double>>, std::size(BatchColumns)> fitted_;
    std::vector<std::pair<std::size_t, std::size_t>> batchPages_;
    double rowHeight_ = 0;
    int pageNumber_ = 0;
    int pageCount_ = 0;
};

}  // namespace

const char* const ReportMissing = nullptr;

void writeReport(const std::vector<MeasurementRun>& runs, const ReportOptions& options)
{
    // Qt's painter wants a GUI application; no window is ever shown. Qt's own notes (a missing
    // runtime directory of the offscreen platform) are no output of this command's.
    static int argc = 1;
    static char name[] = "konsivo-runs";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "konsivo-runs: %s\n", message.toUtf8().constData());
    });
    const QGuiApplication app(argc, argv);
    const QString out = q(options.out);
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        throw RunsError{"cannot write " + options.out + ": " + file.errorString().toStdString()};
    {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(Dpi);
        pdf.setTitle(options.plant.empty() ? QString("Consistency report")
                                           : "Consistency report \u2013 " + q(options.plant));
        pdf.setCreator(QString("konsivo-runs ") + KONSIVO_VERSION);
        QPainter p(&pdf);
        Report(pdf, p, runs, options).write();
        p.end();
    }
    if (!file.commit())
        throw RunsError{"cannot write " + options.out + ": " + file.errorString().toStdString()};
}

}  // namespace konsivo::runs
