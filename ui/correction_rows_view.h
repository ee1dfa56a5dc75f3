#pragma once
// The eight correction rows on the form: for each a name label, a value label, an up-down and a
// gauge, created on the parent at the rows' places and bound to the form's state. The up-downs'
// notifications run UpDownChanging, upDownStep and UpDownMouseUp through the form's guard; after
// each the row shows the state again, also when the handler failed.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "form/form_state.h"
#include "form/shown.h"
#include "ui/gauge.h"
#include "ui/updown.h"

namespace konsivo {

class CorrectionRowsView : public QObject {
    Q_OBJECT

public:
    using Guard = std::function<void(const std::function<void()>&)>;

    // Places the widgets by form.LineHeight; buildCorrectionRows and loadCorrectionRows are the
    // form's creation steps and may run before or after, refresh() shows their result.
    CorrectionRowsView(QWidget* parent, FormState& form, Guard guard);
    ~CorrectionRowsView() override;

    // Every row as the state holds it.
    void refresh();
    void refreshRow(int row);

    // Row 1..8.
    QLabel* nameLabel(int row) const { return rows_[row - 1].name; }
    QLabel* valueLabel(int row) const { return rows_[row - 1].value; }
    UpDown* upDown(int row) const { return rows_[row - 1].upDown; }
    Gauge* gauge(int row) const { return rows_[row - 1].gauge; }

private:
    struct Row {
        QPointer<QLabel> name;
        QPointer<QLabel> value;
        QPointer<UpDown> upDown;
        QPointer<Gauge> gauge;
        // What the widgets were given last, so that a refresh with nothing changed converts no
        // text and touches no widget. The up-down steps its own position; each step runs a
        // handler, after which the row gives it the state's again.
        std::string shownName;
        std::string shownValue;
        std::uint64_t shownNameWrites = NotLookedAt;
        std::uint64_t shownValueWrites = NotLookedAt;
        std::optional<int> shownPosition;
        std::optional<int> shownProgress;
    };

    void run(int row, const std::function<void()>& handler);

    FormState& form_;
    Guard guard_;
    std::array<Row, CorrectionRowCount> rows_;
};

}  // namespace konsivo
