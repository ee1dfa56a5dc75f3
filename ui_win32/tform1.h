#pragma once
// Form1 on Windows: every control of the form at its place as a child window of the system's own
// classes (BUTTON, STATIC, msctls_trackbar32, msctls_updown32), the two canvases shown from their
// own pixels, bound to the form's state. A handler runs on the state through the guard; afterwards
// the form shows what changed (views, captions, the window's place and width, the timers, the
// pixels the canvases changed).

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "form/form_state.h"
#include "window/window_form.h"

namespace konsivo {

// The controls' ids (GetDlgItem): the buttons, the track bars by tag, the rows' up-downs and gauges
// by row.
enum TForm1ControlId : int {
    IdMeasure = 100,
    IdGraph,
    IdLevel,
    IdTrackBar0 = 110,  // + tag
    IdUpDown0 = 200,  // + row
    IdGauge0 = 300,  // + row
};

class TForm1 {
public:
    // Builds the window and its controls and runs the creation handler formCreate (none, the state
    // stays as it is); the window is not shown yet. formDestroy is the window's end steps (none,
    // nothing but the timers stopped). sessionEnds runs inside WM_ENDSESSION when the session
    // really ends, after the window's end steps; it does not return.
    TForm1(FormState& form, const std::function<void(FormState&)>& formCreate,
           std::function<void(FormState&)> formDestroy, std::function<void()> sessionEnds);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND hwnd() const { return hwnd_; }

    // Brings the controls in line with the form's state.
    void showModel();
    // Runs handler; an exception it raises ends it and is shown in the error box "Konsivo" (only
    // one box at a time: a further error while one is open goes to the log). Then showModel.
    void guard(const std::function<void()>& handler);

    // The end of the window after the message loop: hidden, then FormDestroy. An exception ends
    // the steps where it is raised and is shown in the error box.
    void destroyForm();

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void createCorrectionRows();
    void showError(const std::string& text);
    void showWindowPlace();
    void showPanel();
    void refreshCanvas(HWND view, Canvas& canvas, bool visible);
    void drawGauge(const DRAWITEMSTRUCT& item);
    void endSession();
    // The window hidden and its end steps run, once; the error that ended them, if any.
    std::optional<std::string> endForm();
    // The end steps and the timers stopped; the error that ended FormDestroy, if any.
    std::optional<std::string> runFormDestroy();

    FormState& form_;
    std::function<void(FormState&)> formDestroy_;
    std::function<void()> sessionEnds_;
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    HBRUSH white_ = nullptr;
    HWND image1_ = nullptr;
    HWND image2_ = nullptr;
    HWND labelKonz_ = nullptr;
    HWND measure_ = nullptr;
    HWND graph_ = nullptr;
    HWND level_ = nullptr;
    std::array<HWND, TrackBarCount> trackBars_{};
    std::array<HWND, LevelBarCount> staticTexts_{};
    struct RowControls {
        HWND name = nullptr;
        HWND value = nullptr;
        HWND upDown = nullptr;
        HWND gauge = nullptr;
    };
    std::array<RowControls, CorrectionRowCount> rows_{};
    ErrorBoxes errorBoxes_;
    bool placing_ = false;  // a move the form makes itself, not the operator's
    bool ended_ = false;
    int frameWidth_ = 0;
    int frameHeight_ = 0;

    // What the window shows now, so that only changes reach the window system.
    std::optional<std::string> shownCaption_;
    std::optional<std::string> shownLabelKonz_;
    std::optional<Color> shownLabelKonzColor_;
    std::optional<std::string> shownLevelCaption_;
    std::optional<bool> shownImage1Visible_, shownImage2Visible_, shownLabelKonzVisible_;
    std::optional<bool> shownMeasureEnabled_, shownGraphEnabled_, shownLevelEnabled_;
    std::array<std::optional<int>, TrackBarCount> shownBarPositions_{};
    struct RowShown {
        std::optional<std::string> name, value;
        std::optional<int> position, progress;
    };
    std::array<RowShown, CorrectionRowCount> shownRows_{};
    std::optional<int> shownTimer2Interval_;
    bool timer1Running_ = false;
    bool timer2Running_ = false;
    std::optional<bool> shownPanel_;
    std::optional<bool> shownVisible_;
    int shownLeft_ = 0, shownTop_ = 0, shownWidth_ = 0;
    bool placed_ = false;
};

}  // namespace konsivo
