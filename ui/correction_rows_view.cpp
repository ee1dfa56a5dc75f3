#include "ui/correction_rows_view.h"

#include <exception>

#include <QtGlobal>

#include "form/shown.h"
#include "settings/correction.h"
#include "ui/text_1252.h"

namespace konsivo {

namespace {

QRect toRect(const ControlPlace& p) { return {p.left, p.top, p.width, p.height}; }

// Plain text keeps markup characters in a name literal; without margin and indent the text starts
// at the corner of its place.
QLabel* makeLabel(QWidget* parent, const ControlPlace& place)
{
    auto* label = new QLabel(parent);
    label->setGeometry(toRect(place));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setWordWrap(false);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CorrectionRowsView::CorrectionRowsView(QWidget* parent, FormState& form, Guard guard)
    : QObject(parent),
      form_(form),
      guard_(std::move(guard))
{
    for (int i = 1; i <= CorrectionRowCount; ++i) {
        const CorrectionRowPlace place = correctionRowPlace(form_.LineHeight, i);
        Row& r = rows_[i - 1];
        r.name = makeLabel(parent, place.nameLabel);
        r.value = makeLabel(parent, place.valueLabel);
        r.upDown = new UpDown(parent);
        r.upDown->setGeometry(toRect(place.upDown));
        r.upDown->setRange(UpDownMin, UpDownMax);
        r.gauge = new Gauge(parent);
        r.gauge->setGeometry(toRect(place.gauge));

        r.upDown->setChangingHandler(
            [this, i](int) { run(i, [this, i] { UpDownChanging(form_, i); }); });
        r.upDown->setSteppedHandler(
            [this, i](int delta) { run(i, [this, i, delta] { upDownStep(form_, i, delta); }); });
        r.upDown->setMouseUpHandler(
            [this, i](Qt::MouseButton) { run(i, [this, i] { UpDownMouseUp(form_, i); }); });
    }
    refresh();
}

CorrectionRowsView::~CorrectionRowsView()
{
    // The widgets belong to the parent and may outlive this view: they must not call into it.
    for (Row& r : rows_) {
        // Null once the parent has deleted the widget.
        if (r.upDown) {
            r.upDown->setChangingHandler(nullptr);
            r.upDown->setSteppedHandler(nullptr);
            r.upDown->setMouseUpHandler(nullptr);
        }
    }
}

void CorrectionRowsView::run(int row, const std::function<void()>& handler)
{
    if (guard_) {
        guard_(handler);
    } else {
        // An exception must not leave a Qt event handler; without a guard to show it, it is
        // at least not lost silently.
        try {
            handler();
        } catch (const std::exception& e) {
            qWarning("correction row %d: %s", row, e.what());
        }
    }
    // The up-down may have moved by itself while the state stayed: with 5 in the state and 6 on
    // the widget, a remembered 5 would look unchanged and the 6 would stay. Forgetting it makes
    // refreshRow() set the position again.
    rows_[row - 1].shownPosition.reset();
    refreshRow(row);
}

void CorrectionRowsView::refresh()
{
    for (int i = 1; i <= CorrectionRowCount; ++i)
        refreshRow(i);
}

void CorrectionRowsView::refreshRow(int row)
{
    const CorrectionRowState& s = form_.Rows[row - 1];
    Row& r = rows_[row - 1];
    // A text is looked at only when written since the row showed it: a refresh with nothing
    // written compares no text.
    if (takeTextChange(s.nameText, r.shownNameWrites, r.shownName) && r.name)
        r.name->setText(fromWindows1252(r.shownName));
    if (takeTextChange(s.valueText, r.shownValueWrites, r.shownValue) && r.value)
        r.value->setText(fromWindows1252(r.shownValue));
    if (takeChange(r.shownPosition, s.upDownPosition) && r.upDown)
        r.upDown->setPosition(s.upDownPosition);
    if (takeChange(r.shownProgress, s.gaugeProgress) && r.gauge)
        r.gauge->setProgress(s.gaugeProgress);
}

}  // namespace konsivo
