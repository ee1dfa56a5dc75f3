#include "ui_win32/tform1.h"

#include <commctrl.h>

#include <algorithm>

#include "display/views.h"
#include "files/log.h"
#include "form/control_places.h"
#include "form/shown.h"
#include "form/view_geometry.h"
#include "measure/polling_tick.h"
#include "platform/cp1252.h"
#include "platform/system_path_win32.h"
#include "raster/font.h"
#include "settings/correction.h"
#include "settings/levels.h"
#include "window/window_form.h"

namespace konsivo {

namespace {

constexpr const wchar_t* FormClass = L"TForm1";
constexpr const wchar_t* CanvasClass = L"KonsivoCanvas";
constexpr const wchar_t* ErrorBoxTitle = L"Konsivo";
constexpr const wchar_t* FormFontName = L"MS Sans Serif";

// A single fixed border with the title bar's minimize box only.
constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD ChildStyle = WS_CHILD | WS_CLIPSIBLINGS;

constexpr UINT_PTR Timer1Id = 1;
constexpr UINT_PTR Timer2Id = 2;
// Posted by an up-down when a mouse button pressed on it is released; wParam is the row.
constexpr UINT UpDownReleased = WM_APP + 1;

std::wstring wide1252(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(static_cast<wchar_t>(windows1252ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

COLORREF colorRef(Color c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The canvas child window: paints the canvas's own pixels, nothing of its own.
LRESULT CALLBACK canvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        const auto* canvas =
            reinterpret_cast<const Canvas*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (canvas) {
            const RECT& r = ps.rcPaint;
            const int left = std::max<int>(r.left, 0);
            const int top = std::max<int>(r.top, 0);
            const int right = std::min<int>(r.right, canvas->width());
            const int bottom = std::min<int>(r.bottom, canvas->height());
            if (right > left && bottom > top) {
                // Only the band the system asks for, the rows that changed: a DIB of just those
                // rows, so that no row offset into a top-down DIB needs to be given.
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
                info.bmiHeader.biWidth = canvas->width();
                info.bmiHeader.biHeight = -(bottom - top);  // rows top down, as the canvas's
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB is a 32-bit DIB's own pixel
                info.bmiHeader.biCompression = BI_RGB;
                const Color* band =
                    canvas->pixels().data() + std::size_t(top) * std::size_t(canvas->width());
                ::StretchDIBits(dc, left, top, right - left, bottom - top, left, 0, right - left,
                                bottom - top, band, &info, DIB_RGB_COLORS, SRCCOPY);
            }
        }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;  // every pixel is the canvas's
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Tells the form of a mouse button released on an up-down that was pressed on it, after the
// up-down has taken the release itself.
LRESULT CALLBACK upDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR row)
{
    static std::array<unsigned, CorrectionRowCount + 1> pressed{};
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: pressed[row] |= 1u << (message - WM_LBUTTONDOWN); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const unsigned bit = 1u << (message - WM_LBUTTONUP);
        const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
        if (pressed[row] & bit) {
            pressed[row] &= ~bit;
            ::PostMessageW(::GetParent(hwnd), UpDownReleased, WPARAM(row), 0);
        }
        return result;
    }
    default: break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// A child control of the form at its place (a Place or a ControlPlace), in the form's font.
template <typename P>
HWND makeChild(HWND form, HFONT font, const wchar_t* cls, const std::wstring& text, DWORD style,
               const P& p, int id)
{
    HWND w = ::CreateWindowExW(0, cls, text.c_str(), ChildStyle | style, p.left, p.top, p.width,
                               p.height, form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(w, WM_SETFONT, WPARAM(font), FALSE);
    return w;
}

void registerClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = TForm1::windowProc;
    form.hInstance = instance;
    form.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    form.lpszClassName = FormClass;
    ::RegisterClassExW(&form);
    WNDCLASSEXW canvas{};
    canvas.cbSize = sizeof canvas;
    canvas.lpfnWndProc = canvasProc;
    canvas.hInstance = instance;
    canvas.hCursor = form.hCursor;
    canvas.lpszClassName = CanvasClass;
    ::RegisterClassExW(&canvas);
}

}  // namespace

TForm1::TForm1(FormState& form, const std::function<void(FormState&)>& formCreate,
               std::function<void(FormState&)> formDestroy, std::function<void()> sessionEnds)
    : form_(form),
      formDestroy_(std::move(formDestroy)),
      sessionEnds_(std::move(sessionEnds))
{
    registerClasses();
    RECT frame{0, 0, 100, ClientHeight};
    ::AdjustWindowRectEx(&frame, FormStyle, FALSE, 0);
    frameWidth_ = (frame.right - frame.left) - 100;
    frameHeight_ = (frame.bottom - frame.top) - ClientHeight;
    font_ = ::CreateFontW(-MulDiv(FormFontPointSize, PixelsPerInch, 72), 0, 0, 0, FW_NORMAL, FALSE,
                          FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, FormFontName);
    white_ = ::CreateSolidBrush(RGB(255, 255, 255));
    hwnd_ = ::CreateWindowExW(0, FormClass, wide1252(form_.Caption).c_str(), FormStyle, form_.Left,
                              form_.Top, form_.Width, ClientHeight + frameHeight_, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), this);
    createControls();

    form_.LineHeight = formLineHeight();
    if (formCreate)
        guard([&] { formCreate(form_); });
    // The correction rows are made by the creation handler; their controls follow it.
    createCorrectionRows();
    showModel();
}

TForm1::~TForm1()
{
    if (hwnd_)
        ::DestroyWindow(hwnd_);
    ::DeleteObject(font_);
    ::DeleteObject(white_);
}

void TForm1::createControls()
{
    const auto make = [&](const wchar_t* cls, const std::wstring& text, DWORD style, const Place& p,
                          int id) { return makeChild(hwnd_, font_, cls, text, style, p, id); };
    // Among images and labels a later one lies above an earlier one; buttons, track bars and
    // static texts lie above them all.
    image1_ = make(CanvasClass, L"", 0, Image1Place, 0);
    ::SetWindowLongPtrW(image1_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&form_.Image1));
    image2_ = make(CanvasClass, L"", 0, Image2Place, 0);
    ::SetWindowLongPtrW(image2_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&form_.Image2));
    labelKonz_ =
        make(L"STATIC", wide1252(form_.LabelKonz.text), SS_LEFT | SS_NOPREFIX, LabelKonzPlace, 0);
    for (std::size_t i = 0; i < HiddenLabelTops.size(); ++i)
        make(L"STATIC", L"Label" + std::to_wstring(i + 1), WS_VISIBLE | SS_LEFT,
             Place{HiddenLabelsLeft, HiddenLabelTops[i], HiddenLabelWidth, HiddenLabelHeight}, 0);
    // The buttons, the track bars and the static texts in the tab order.
    for (const TabStop& stop : TabOrder) {
        const std::size_t i = stop.index;
        switch (stop.control) {
        case TabControl::Measure:
            measure_ = make(L"BUTTON", wide1252(form_.Measure.caption),
                            WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, MeasurePlace, IdMeasure);
            break;
        case TabControl::Graph:
            graph_ = make(L"BUTTON", wide1252(form_.Graph.caption),
                          WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, GraphPlace, IdGraph);
            break;
        case TabControl::Level:
            level_ = make(L"BUTTON", wide1252(form_.Level.caption),
                          WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, LevelPlace, IdLevel);
            break;
        case TabControl::StaticText:
            staticTexts_[i] =
                make(L"STATIC", L"S" + std::to_wstring(i + 1), SS_LEFT, StaticTextPlaces[i], 0);
            break;
        case TabControl::TrackBar: {
            const TrackBarState& bar = form_.TrackBar[i];
            const DWORD orientation =
                bar.vertical ? (TBS_VERT | TBS_RIGHT) : (TBS_HORZ | TBS_BOTTOM);
            HWND w = make(TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_AUTOTICKS | orientation,
                          TrackBarPlaces[i], IdTrackBar0 + int(i) + 1);
            ::SendMessageW(w, TBM_SETRANGEMIN, FALSE, 0);
            ::SendMessageW(w, TBM_SETRANGEMAX, FALSE, bar.max);
            ::SendMessageW(w, TBM_SETLINESIZE, 0, bar.lineSize);
            ::SendMessageW(w, TBM_SETPAGESIZE, 0, bar.pageSize);
            ::SendMessageW(w, TBM_SETTICFREQ, WPARAM(bar.frequency), 0);
            ::SendMessageW(w, TBM_SETPOS, TRUE, bar.position);
            trackBars_[i] = w;
            break;
        }
        }
    }
    // The value label lies above the dial.
    ::SetWindowPos(labelKonz_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm1::createCorrectionRows()
{
    for (int row = 1; row <= CorrectionRowCount; ++row) {
        const CorrectionRowPlace p = correctionRowPlace(form_.LineHeight, row);
        const auto make = [&](const wchar_t* cls, DWORD style, const ControlPlace& c, int id) {
            return makeChild(hwnd_, font_, cls, L"", style, c, id);
        };
        RowControls& r = rows_[std::size_t(row - 1)];
        r.name = make(L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, p.nameLabel, 0);
        r.value = make(L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, p.valueLabel, 0);
        // Horizontal, no buddy, no wrap-around: the left arrow lowers the position.
        r.upDown = make(UPDOWN_CLASSW, UDS_HORZ, p.upDown, IdUpDown0 + row);
        ::SendMessageW(r.upDown, UDM_SETRANGE32, UpDownMin, UpDownMax);
        ::SetWindowSubclass(r.upDown, upDownProc, 1, DWORD_PTR(row));
        r.gauge = make(L"STATIC", SS_OWNERDRAW, p.gauge, IdGauge0 + row);
    }
}

void TForm1::guard(const std::function<void()>& handler)
{
    if (const std::optional<std::string> error = errorOf(handler))
        showError(*error);
    if (const std::optional<std::string> error = errorOf([this] { showModel(); }))
        showError(*error);
}

void TForm1::showError(const std::string& text)
{
    errorBoxes_.show(text, [&] {
        ::MessageBoxW(hwnd_, codePageWide(text).c_str(), ErrorBoxTitle, MB_OK | MB_ICONERROR);
    });
}

void TForm1::refreshCanvas(HWND view, Canvas& canvas, bool visible)
{
    const Rect changed = canvas.takeDirty();
    // A hidden view is painted whole when it is shown again.
    if (!visible || changed.isEmpty())
        return;
    const RECT r{changed.left, changed.top, changed.right, changed.bottom};
    ::InvalidateRect(view, &r, FALSE);
}

void TForm1::showModel()
{
    if (!hwnd_)
        return;
    const auto showVisible = [](HWND w, bool visible, std::optional<bool>& shown) {
        if (takeChange(shown, visible))
            ::ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
    };
    const auto showEnabled = [](HWND w, bool enabled, std::optional<bool>& shown) {
        if (takeChange(shown, enabled))
            ::EnableWindow(w, enabled);
    };
    if (takeChange(shownCaption_, form_.Caption.get())) {
        ::SetWindowTextW(hwnd_, wide1252(form_.Caption).c_str());
    }
    showVisible(image1_, form_.Image1Visible, shownImage1Visible_);
    showVisible(image2_, form_.Image2Visible, shownImage2Visible_);
    refreshCanvas(image1_, form_.Image1, form_.Image1Visible);
    refreshCanvas(image2_, form_.Image2, form_.Image2Visible);

    if (takeChange(shownLabelKonz_, form_.LabelKonz.text.get())) {
        const std::wstring text = wide1252(form_.LabelKonz.text);
        ::SetWindowTextW(labelKonz_, text.c_str());
        // The label's width follows its text.
        HDC dc = ::GetDC(labelKonz_);
        HGDIOBJ old = ::SelectObject(dc, font_);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(labelKonz_, dc);
        ::SetWindowPos(labelKonz_, nullptr, 0, 0, size.cx, LabelKonzPlace.height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (takeChange(shownLabelKonzColor_, form_.LabelKonz.color))
        ::InvalidateRect(labelKonz_, nullptr, TRUE);
    showVisible(labelKonz_, form_.LabelKonz.visible, shownLabelKonzVisible_);

    showEnabled(measure_, form_.Measure.enabled, shownMeasureEnabled_);
    showEnabled(graph_, form_.Graph.enabled, shownGraphEnabled_);
    showEnabled(level_, form_.Level.enabled, shownLevelEnabled_);
    if (takeChange(shownLevelCaption_, form_.Level.caption.get())) {
        ::SetWindowTextW(level_, wide1252(form_.Level.caption).c_str());
    }
    for (std::size_t i = 0; i < trackBars_.size(); ++i)
        if (takeChange(shownBarPositions_[i], form_.TrackBar[i].position))
            // The program's own setting: the bar sends no notification for it.
            ::SendMessageW(trackBars_[i], TBM_SETPOS, TRUE, form_.TrackBar[i].position);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const RowControls& r = rows_[i];
        if (!r.upDown)
            break;
        const CorrectionRowState& state = form_.Rows[i];
        RowShown& shown = shownRows_[i];
        if (takeChange(shown.name, state.nameText.get()))
            ::SetWindowTextW(r.name, wide1252(state.nameText).c_str());
        if (takeChange(shown.value, state.valueText.get()))
            ::SetWindowTextW(r.value, wide1252(state.valueText).c_str());
        if (takeChange(shown.position, state.upDownPosition))
            ::SendMessageW(r.upDown, UDM_SETPOS32, 0, state.upDownPosition);
        if (takeChange(shown.progress, state.gaugeProgress))
            ::InvalidateRect(r.gauge, nullptr, FALSE);
    }

    // The timers run from creation until FormDestroy stops them.
    if (form_.Timer1Enabled && !timer1Running_) {
        ::SetTimer(hwnd_, Timer1Id, Timer1IntervalMs, nullptr);
        timer1Running_ = true;
    } else if (!form_.Timer1Enabled && timer1Running_) {
        ::KillTimer(hwnd_, Timer1Id);
        timer1Running_ = false;
    }
    if (form_.Timer2Enabled && (!timer2Running_ || shownTimer2Interval_ != form_.Timer2Interval)) {
        // SetTimer on a running timer's id replaces its interval.
        ::SetTimer(hwnd_, Timer2Id, UINT(form_.Timer2Interval), nullptr);
        shownTimer2Interval_ = form_.Timer2Interval;
        timer2Running_ = true;
    } else if (!form_.Timer2Enabled && timer2Running_) {
        ::KillTimer(hwnd_, Timer2Id);
        timer2Running_ = false;
    }

    showPanel();
    showWindowPlace();
    if (takeChange(shownVisible_, form_.Visible))
        ::ShowWindow(hwnd_, form_.Visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void TForm1::showWindowPlace()
{
    // Left, Top and Width are the outer frame's, as SetWindowPos takes them.
    if (placed_ && form_.Left == shownLeft_ && form_.Top == shownTop_ && form_.Width == shownWidth_)
        return;
    placed_ = true;
    shownLeft_ = form_.Left;
    shownTop_ = form_.Top;
    shownWidth_ = form_.Width;
    placing_ = true;
    ::SetWindowPos(hwnd_, nullptr, form_.Left, form_.Top, form_.Width, ClientHeight + frameHeight_,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    placing_ = false;
}

void TForm1::showPanel()
{
    // The panel shows only in a window wider than the graph view; hidden, its controls take no
    // focus either.
    const bool shown = panelShown(form_.Width);
    if (!rows_[0].upDown || !takeChange(shownPanel_, shown))
        return;
    const int show = shown ? SW_SHOWNA : SW_HIDE;
    for (HWND w : trackBars_)
        ::ShowWindow(w, show);
    for (HWND w : staticTexts_)
        ::ShowWindow(w, show);
    for (const RowControls& r : rows_)
        for (HWND w : {r.name, r.value, r.upDown, r.gauge})
            ::ShowWindow(w, show);
}

void TForm1::drawGauge(const DRAWITEMSTRUCT& item)
{
    const int row = int(item.CtlID) - IdGauge0;
    if (row < 1 || row > CorrectionRowCount)
        return;
    // A black bar growing from the left on white, inside a one-pixel black border.
    const RECT& r = item.rcItem;
    HDC dc = item.hDC;
    ::FillRect(dc, &r, white_);
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    const int inner = std::max<int>(0, int(r.right - r.left) - 2);
    const int progress = std::clamp(form_.Rows[std::size_t(row - 1)].gaugeProgress, 0, UpDownMax);
    const int bar = (inner * progress + UpDownMax / 2) / UpDownMax;
    if (bar > 0 && r.bottom - r.top > 2) {
        const RECT filled{r.left + 1, r.top + 1, r.left + 1 + bar, r.bottom - 1};
        ::FillRect(dc, &filled, black);
    }
    ::FrameRect(dc, &r, black);
}

LRESULT CALLBACK TForm1::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<TForm1*>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == Timer1Id) {
            guard([this] { Timer1Timer(form_); });
        } else if (wParam == Timer2Id) {
            guard([this] {
                // As the window system reports them to this thread: the chord acts while the
                // window has the keyboard.
                form_.KeyCDown = (::GetKeyState('C') & 0x8000) != 0;
                form_.KeyODown = (::GetKeyState('O') & 0x8000) != 0;
                Timer2Timer(form_);
            });
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            switch (LOWORD(wParam)) {
            case IdMeasure: guard([this] { MeasureClick(form_); }); return 0;
            case IdGraph: guard([this] { GraphClick(form_); }); return 0;
            case IdLevel: guard([this] { LevelClick(form_); }); return 0;
            default: break;
            }
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const HWND bar = reinterpret_cast<HWND>(lParam);
        const int tag = bar ? ::GetDlgCtrlID(bar) - IdTrackBar0 : 0;
        if (tag >= 1 && tag <= TrackBarCount) {
            // Every notification the operator causes, also one that leaves the position.
            const int position = int(::SendMessageW(bar, TBM_GETPOS, 0, 0));
            shownBarPositions_[std::size_t(tag - 1)].reset();
            guard([this, tag, position] {
                form_.trackBar(tag).position = position;
                TrackBar1Change(form_, tag);
            });
            return 0;
        }
        break;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        const int row = int(header->idFrom) - IdUpDown0;
        if (header->code == UDN_DELTAPOS && row >= 1 && row <= CorrectionRowCount) {
            const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
            const int delta = change->iDelta;
            guard([this, row, delta] {
                UpDownChanging(form_, row);
                upDownStep(form_, row, delta);
            });
            // The form's position is the one shown (showModel): the control keeps its own out.
            return TRUE;
        }
        break;
    }
    case UpDownReleased: {
        const int row = int(wParam);
        guard([this, row] { UpDownMouseUp(form_, row); });
        return 0;
    }
    case WM_DRAWITEM: drawGauge(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == labelKonz_) {
            // Opaque white, in the value's colour, over the dial.
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, colorRef(form_.LabelKonz.color));
            ::SetBkColor(dc, RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(white_);
        }
        break;
    case WM_MOVE:
        // A move the operator made (a drag of the title bar) is the window's place now.
        if (!placing_ && ::IsWindowVisible(hwnd_)) {
            RECT r;
            ::GetWindowRect(hwnd_, &r);
            form_.Left = shownLeft_ = r.left;
            form_.Top = shownTop_ = r.top;
        }
        break;
    case WM_CLOSE:
        // Closing the main window ends the message loop; the window is destroyed after it.
        ::PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            endSession();
        return 0;
    default: break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

void TForm1::endSession()
{
    // The process may be ended as soon as this message is answered: the window's end and the
    // program's run here, as a close would run them.
    if (ended_)
        return;
    if (const std::optional<std::string> error = endForm())
        WriteLog("# " + *error);  // no box can be answered at the session's end
    if (sessionEnds_)
        sessionEnds_();
}

void TForm1::destroyForm()
{
    if (const std::optional<std::string> error = endForm())
        showError(*error);
}

std::optional<std::string> TForm1::endForm()
{
    // Once only: at the session's end or after the message loop, whichever comes first.
    if (ended_)
        return std::nullopt;
    ended_ = true;
    form_.Visible = false;
    ::ShowWindow(hwnd_, SW_HIDE);
    return runFormDestroy();
}

std::optional<std::string> TForm1::runFormDestroy()
{
    const std::optional<std::string> error = runEndSteps(formDestroy_, form_);
    // The error box runs a loop of its own: no tick may come in under it.
    ::KillTimer(hwnd_, Timer1Id);
    ::KillTimer(hwnd_, Timer2Id);
    timer1Running_ = timer2Running_ = false;
    form_.Timer1Enabled = form_.Timer2Enabled = false;
    return error;
}

}  // namespace konsivo
