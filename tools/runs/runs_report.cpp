// The report: a page a group of runs (by recipe, order, class or day), each with a table of the
// three marks' values, the group's curves over the graph's own axes with the level line, and a
// histogram of the end mark's values; the period, the plant's name and page numbers on every page.

#include <QDateTime>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <map>
#include <set>

#include "run/batch_text.h"
#include "tools/runs/runs_cli.h"

namespace konsivo::runs {

namespace {

// The graph's axes: 96 seconds at 4 pixels a second, 165 consistency units above the time axis.
constexpr double AxisSeconds = 96.0;
constexpr double AxisUnits = 165.0;
constexpr int PointsPerSecond = 4;
constexpr int HistogramBin = 5;
const QColor LevelColour(255, 0, 0);
const QColor CurveColour(60, 60, 60);
const QColor BarColour(0, 0, 255);

struct Group {
    QString title;
    std::vector<const MeasurementRun*> runs;
};

QString keyOf(const MeasurementRun& r, const QString& by, const Zone& zone)
{
    if (by == "recipe")
        return QString::fromStdString(konsivo::batchText(r.recipeCode));
    if (by == "order")
        return QString::fromStdString(konsivo::batchText(r.orderCode));
    if (by == "class")
        return QString::number(r.degree);
    return zone.at(r.startUtcMs).date().toString(Qt::ISODate);
}

struct Stats {
    int count = 0;
    double mean = 0, min = 0, max = 0, deviation = 0;
    int outside = 0;
};

Stats statsOf(const std::vector<const MeasurementRun*>& runs, RunMarkKind mark,
              std::int32_t tolerance)
{
    Stats s;
    double sum = 0, squares = 0;
    for (const MeasurementRun* r : runs) {
        const RunMark& m = r->mark(mark);
        if (!m.taken)
            continue;
        const double v = m.value;
        s.min = s.count == 0 ? v : std::min(s.min, v);
        s.max = s.count == 0 ? v : std::max(s.max, v);
        ++s.count;
        sum += v;
        squares += v * v;
        if (std::abs(m.value - r->level) > tolerance)
            ++s.outside;
    }
    if (s.count > 0) {
        s.mean = sum / s.count;
        // The sample's standard deviation; one value has none.
        s.deviation =
            s.count > 1 ? std::sqrt(std::max(0.0, (squares - sum * s.mean) / (s.count - 1))) : 0;
    }
    return s;
}

QString periodOf(const std::vector<MeasurementRun>& runs, const ReportOptions& o)
{
    const std::int64_t from = o.fromUtcMs ? *o.fromUtcMs
        : runs.empty()                    ? 0
                                          : runs.front().startUtcMs;
    const std::int64_t to = o.toUtcMs ? *o.toUtcMs : runs.empty() ? 0 : runs.back().startUtcMs;
    return o.zone.text(from) + " to " + o.zone.text(to) + ", " + o.zone.name(from, to);
}

QString fixed(double v) { return QString::number(v, 'f', 1); }

class Page {
public:
    Page(QPainter& p, const QRect& area)
        : p_(p),
          area_(area)
    {}

    void table(const std::vector<const MeasurementRun*>& runs, std::int32_t tolerance, int top)
    {
        const QStringList head{"Mark",
                               "Runs",
                               "Mean",
                               "Min",
                               "Max",
                               "Std dev",
                               QString("Outside \u00b1%1").arg(tolerance)};
        const int rowHeight = p_.fontMetrics().height() + 10;
        const int col = area_.width() / int(head.size());
        auto row = [&](int y, const QStringList& cells) {
            for (qsizetype i = 0; i < cells.size(); ++i)
                p_.drawText(QRect(area_.left() + int(i) * col, y, col, rowHeight),
                            Qt::AlignLeft | Qt::AlignVCenter, cells[i]);
        };
        row(top, head);
        p_.drawLine(area_.left(), top + rowHeight, area_.right(), top + rowHeight);
        // The two time marks, then the end mark.
        const RunMarkKind marks[] = {RunMarkKind::T1, RunMarkKind::T3, RunMarkKind::T2};
        int y = top + rowHeight;
        for (RunMarkKind m : marks) {
            const Stats s = statsOf(runs, m, tolerance);
            const QString name = markName(m);
            if (s.count == 0)
                row(y, {name, "0", "-", "-", "-", "-", "0"});
            else
                row(y,
                    {name, QString::number(s.count), fixed(s.mean), fixed(s.min), fixed(s.max),
                     fixed(s.deviation), QString::number(s.outside)});
            y += rowHeight;
        }
    }

    void overlay(const std::vector<const MeasurementRun*>& runs, const QRect& box)
    {
        auto at = [&](double seconds, double value) {
            return QPointF(box.left() + seconds / AxisSeconds * box.width(),
                           box.bottom() - value / AxisUnits * box.height());
        };
        p_.setPen(QPen(Qt::lightGray, 1));
        for (int s = 0; s <= 96; s += 10)
            p_.drawLine(at(s, 0), at(s, AxisUnits));
        for (int v = 0; v <= 160; v += 20)
            p_.drawLine(at(0, v), at(AxisSeconds, v));
        p_.setPen(QPen(Qt::black, 2));
        p_.drawRect(box);
        for (int s = 0; s <= 90; s += 10)
            p_.drawText(QRectF(at(s, 0) + QPointF(-40, 8), QSizeF(80, 40)), Qt::AlignHCenter,
                        QString::number(s));
        for (int v = 0; v <= 160; v += 40)
            p_.drawText(QRectF(at(0, v) + QPointF(-110, -20), QSizeF(100, 40)),
                        Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        // The curves as one picture: a month's thousands of curves as vector paths would make the
        // file large and slow to write and to show.
        QImage curves(box.size() / 3, QImage::Format_ARGB32_Premultiplied);
        curves.fill(Qt::transparent);
        {
            QPainter c(&curves);
            c.setRenderHint(QPainter::Antialiasing);
            c.setPen(QPen(CurveColour, 1));
            const double sx = curves.width() / AxisSeconds;
            const double sy = curves.height() / AxisUnits;
            for (const MeasurementRun* r : runs) {
                QPolygonF curve;
                for (std::size_t i = 0; i < r->points.size(); ++i)
                    curve << QPointF(double(i) / PointsPerSecond * sx,
                                     curves.height() - r->points[i].value * sy);
                c.drawPolyline(curve);
            }
        }
        p_.drawImage(box, curves);
        p_.save();
        p_.setClipRect(box);
        std::set<std::int32_t> levels;
        for (const MeasurementRun* r : runs)
            levels.insert(r->level);
        p_.setPen(QPen(LevelColour, 8));
        for (std::int32_t level : levels)
            p_.drawLine(at(0, level), at(AxisSeconds, level));
        p_.restore();
    }

    void histogram(const std::vector<const MeasurementRun*>& runs, const QRect& box)
    {
        std::map<int, int> bins;
        for (const MeasurementRun* r : runs)
            if (r->mark(RunMarkKind::T2).taken)
                ++bins[int(std::floor(r->mark(RunMarkKind::T2).value / double(HistogramBin)))];
        p_.setPen(QPen(Qt::black, 2));
        p_.drawRect(box);
        if (bins.empty()) {
            p_.drawText(box, Qt::AlignCenter, "no T2 values");
            return;
        }
        // An empty bin either side, so that a single value still reads as a bar among others.
        const int first = bins.begin()->first - 1;
        const int last = bins.rbegin()->first + 1;
        int most = 0;
        for (const auto& [bin, n] : bins)
            most = std::max(most, n);
        const double width = double(box.width()) / (last - first + 1);
        for (const auto& [bin, n] : bins) {
            const double h = double(n) / most * (box.height() - 60);
            const QRectF bar(box.left() + (bin - first) * width + 2, box.bottom() - h, width - 4,
                             h);
            p_.fillRect(bar, BarColour);
            p_.drawText(QRectF(bar.left(), box.bottom() + 6, width, 40), Qt::AlignHCenter,
                        QString::number(bin * HistogramBin));
        }
        p_.drawText(
            QRectF(box.left(), box.top() - 50, box.width(), 40), Qt::AlignLeft,
            QString("T2 values, %1 units a bar; tallest %2 runs").arg(HistogramBin).arg(most));
    }

private:
    QPainter& p_;
    QRect area_;
};

}  // namespace

void WriteReport(const std::vector<MeasurementRun>& runs, const ReportOptions& options)
{
    std::map<QString, Group> byKey;
    for (const MeasurementRun& r : runs) {
        Group& g = byKey[keyOf(r, options.by, options.zone)];
        g.runs.push_back(&r);
    }
    std::vector<Group> groups;
    for (auto& [key, g] : byKey) {
        g.title = options.by + " " + (key.isEmpty() ? QString("(none)") : key);
        groups.push_back(std::move(g));
    }
    if (groups.empty())
        groups.push_back({"no runs in the period", {}});

    QSaveFile file(options.out);
    if (!file.open(QIODevice::WriteOnly))
        throw RunsError{"cannot write " + options.out + ": " + file.errorString()};
    {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        pdf.setTitle("Konsivo run report");
        pdf.setCreator("konsivo-runs");
        QPainter p(&pdf);
        QFont font = p.font();
        font.setPointSizeF(9);
        p.setFont(font);
        const QRect page(0, 0, pdf.width(), pdf.height());
        const QRect area = page.adjusted(150, 120, -150, -120);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (i > 0)
                pdf.newPage();
            const Group& g = groups[i];
            p.setPen(Qt::black);
            QFont big = font;
            big.setPointSizeF(14);
            big.setBold(true);
            p.setFont(big);
            p.drawText(QRect(area.left(), area.top(), area.width(), 90), Qt::AlignLeft,
                       "Consistency runs" +
                           (options.plant.isEmpty() ? QString() : " \u2013 " + options.plant));
            p.setFont(font);
            p.drawText(QRect(area.left(), area.top() + 100, area.width(), 60), Qt::AlignLeft,
                       "Period: " + periodOf(runs, options) + "    " + g.title +
                           "    runs: " + QString::number(g.runs.size()));
            Page content(p, area);
            content.table(g.runs, options.tolerance, area.top() + 200);
            const QRect graph(area.left() + 120, area.top() + 620, area.width() - 160, 1200);
            p.drawText(
                QRect(graph.left(), graph.top() - 60, graph.width(), 50), Qt::AlignLeft,
                "Curves over the graph's axes (seconds, consistency); the level line in red");
            content.overlay(g.runs, graph);
            const QRect bars(area.left() + 120, graph.bottom() + 260, area.width() - 160, 700);
            content.histogram(g.runs, bars);
            p.setPen(Qt::black);
            p.drawText(QRect(area.left(), area.bottom() - 50, area.width(), 50), Qt::AlignRight,
                       QString("Page %1 of %2").arg(i + 1).arg(groups.size()));
        }
        p.end();
    }
    if (!file.commit())
        throw RunsError{"cannot write " + options.out + ": " + file.errorString()};
}

}  // namespace konsivo::runs
