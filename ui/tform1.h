#pragma once
// Form1, the one main window: every control of the form at its place, bound to the form's state.
// A handler runs on the state through the guard; afterwards the form shows what changed (views,
// captions, the window's place and width, the timers, the pixels the canvases changed).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "form/form_state.h"
#include "form/shown.h"
#include "ui/handler_guard.h"

namespace konsivo {

class CanvasView;
class CorrectionRowsView;
class KeyChordFilter;
class TrackBar;

class TForm1 : public QWidget {
public:
    // Builds the controls and runs the creation handler formCreate (none, the state stays as it
    // is); the window is not shown yet. formDestroy is the window's end steps (none, nothing is
    // saved or recorded at the end).
    TForm1(FormState& form, const std::function<void(FormState&)>& formCreate,
           std::function<void(FormState&)> formDestroy);
    ~TForm1() override;

    FormState& state() { return form_; }
    const HandlerGuard& guard() const { return guard_; }

    // Brings the widgets in line with the form's state.
    void showModel();

    // Closes the window for a stop nobody waits at (a stop signal from the service manager, the
    // session's end, the system's shutdown): the window's end that follows shows no box.
    void closeUnattended();
    // The same for a close still to come (the session manager has said that the session ends).
    void markUnattended() { closingUnattended_ = true; }
    bool closingUnattended() const { return closingUnattended_; }

    // The end of the window after the message loop: hidden, then formDestroy. An exception ends
    // the steps where it is raised and is shown in the error box; after closeUnattended it is
    // logged instead (and told on stderr), so that the stop ends on its own.
    void destroyForm();
    // The same steps when the display has gone: nothing is asked of the window system, and the
    // error, if one ends the steps, is returned, as no box can show it.
    std::optional<std::string> destroyFormWithoutDisplay();

    // Tests and the window phase reach the controls by their names.
    QPushButton* Measure() const { return measure_; }
    QPushButton* Graph() const { return graph_; }
    QPushButton* Level() const { return level_; }
    QLabel* LabelKonz() const { return labelKonz_; }
    CanvasView* Image1() const { return image1_; }
    CanvasView* Image2() const { return image2_; }
    TrackBar* trackBar(int tag) const { return trackBars_[std::size_t(tag - 1)]; }
    CorrectionRowsView* correctionRows() const { return rows_; }
    QTimer* Timer1() const { return timer1_; }
    QTimer* Timer2() const { return timer2_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void createControls();
    void setTabOrders();
    void showWindowPlace();
    void showPanel();
    void showFocusReach();
    // formDestroy and the timers stopped; the error that ended it, if any.
    std::optional<std::string> runFormDestroy();

    FormState& form_;
    std::function<void(FormState&)> formDestroy_;
    HandlerGuard guard_;

    CanvasView* image1_ = nullptr;
    CanvasView* image2_ = nullptr;
    QLabel* labelKonz_ = nullptr;
    QPushButton* measure_ = nullptr;
    QPushButton* graph_ = nullptr;
    QPushButton* level_ = nullptr;
    std::array<TrackBar*, TrackBarCount> trackBars_{};
    std::array<QLabel*, LevelBarCount> staticTexts_{};  // S1 to S5 above the level bars
    CorrectionRowsView* rows_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;
    KeyChordFilter* keys_ = nullptr;
    // The settings panel's controls: the track bars, their static texts and the correction rows.
    std::vector<QWidget*> panel_;
    // The controls that take the focus, with the policy each was made with.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> focusPolicies_;

    // What the window shows now, so that only changes reach the window system.
    // Each text with its write count as last looked at (NotLookedAt: not yet).
    std::string shownCaption_;
    std::uint64_t shownCaptionWrites_ = NotLookedAt;
    std::string shownLabelKonz_;
    std::uint64_t shownLabelKonzWrites_ = NotLookedAt;
    static constexpr std::size_t MaxLabelKonzWidths = 256;
    std::unordered_map<std::string, int> labelKonzWidths_;
    std::optional<Color> shownLabelKonzColor_;
    std::string shownLevelCaption_;
    std::uint64_t shownLevelCaptionWrites_ = NotLookedAt;
    std::optional<bool> shownImage1Visible_;
    std::optional<bool> shownImage2Visible_;
    std::optional<bool> shownLabelKonzVisible_;
    std::optional<bool> shownMeasureEnabled_;
    std::optional<bool> shownGraphEnabled_;
    std::optional<bool> shownLevelEnabled_;
    std::array<std::optional<int>, TrackBarCount> shownBarPositions_{};
    int shownLeft_ = 0;
    int shownTop_ = 0;
    int shownWidth_ = 0;
    int shownPanel_ = -1;  // 0 hidden, 1 shown, -1 not yet set
    int focusReachWidth_ = -1;
    bool closingUnattended_ = false;
};

}  // namespace konsivo
