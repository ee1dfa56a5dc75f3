// Form1 on Windows, run under Wine: the controls at the form's places with the ranges and steps
// the form gives them, the view buttons and the panel through the real controls' notifications,
// an up-down step and its release writing the settings file once, and a session's end taking the
// close's path inside WM_ENDSESSION.

#include "ui_win32/tform1.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form_create.h"
#include "app/window_end.h"
#include "display/views.h"
#include "files/file_names.h"
#include "form/form_state.h"
#include "raster/gdi_glyphs.h"
#include "settings/correction.h"
#include "support/files_fixture.h"

namespace konsivo {
namespace {

using test::readFile;
using test::writeFile;

struct Box {
    int left, top, width, height;
    friend bool operator==(const Box&, const Box&) = default;
};

void PrintTo(const Box& b, std::ostream* os)
{
    *os << b.left << ", " << b.top << ", " << b.width << " x " << b.height;
}

class Form1Win32 : public test::FilesFixture {
protected:
    void SetUp() override
    {
        FilesFixture::SetUp();
        static const bool ready = [] {
            INITCOMMONCONTROLSEX controls{
                sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
            ::InitCommonControlsEx(&controls);
            setGlyphSource(openGdiFace);
            return true;
        }();
        (void)ready;
        writeFile(fileNames().IniFileName, "[S_Consistency]\r\nS1=30\r\nTimeControl1=20\r\n");
        writeFile(fileNames().SettingsFileName, "[Consist]\r\nV1=Sand\r\nR1=0.35\r\n");
        form.LevelValues[1] = 30;
        form.TimeControl1 = 20;
    }

    TForm1& open()
    {
        form1 = std::make_unique<TForm1>(form, FormCreate, FormDestroy,
                                         [this] { sessionEnded = true; });
        return *form1;
    }
    HWND control(int id) const { return ::GetDlgItem(form1->hwnd(), id); }
    // A control's place in the form's client pixels.
    Box place(HWND w) const
    {
        RECT r;
        ::GetWindowRect(w, &r);
        ::MapWindowPoints(HWND_DESKTOP, form1->hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return Box{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    int outerWidth() const
    {
        RECT r;
        ::GetWindowRect(form1->hwnd(), &r);
        return r.right - r.left;
    }
    static void pump()
    {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
    }
    void click(int id) { ::SendMessageW(control(id), BM_CLICK, 0, 0); }

    FormState form;
    std::unique_ptr<TForm1> form1;
    bool sessionEnded = false;
};

TEST_F(Form1Win32, ControlsStandWhereTheFormPutsThemWithTheirRangesAndSteps)
{
    open();
    EXPECT_EQ(place(control(IdMeasure)), (Box{0, 180, 57, 17}));
    EXPECT_EQ(place(control(IdGraph)), (Box{142, 180, 57, 17}));
    EXPECT_EQ(place(control(IdLevel)), (Box{344, 180, 41, 17}));
    EXPECT_FALSE(::IsWindowEnabled(control(IdMeasure))) << "the dial view's Measure is disabled";
    const Box bars[] = {{392, 56, 17, 121}, {416, 56, 17, 121}, {440, 56, 17, 121},
                        {464, 56, 17, 121}, {488, 56, 17, 121}, {392, 2, 121, 17},
                        {392, 18, 121, 17}};
    for (int tag = 1; tag <= TrackBarCount; ++tag) {
        SCOPED_TRACE("TrackBar" + std::to_string(tag));
        HWND bar = control(IdTrackBar0 + tag);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(place(bar), bars[tag - 1]);
        const LONG_PTR style = ::GetWindowLongPtrW(bar, GWL_STYLE);
        EXPECT_EQ((style & TBS_VERT) != 0, tag <= LevelBarCount);
        EXPECT_EQ(::SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), tag <= LevelBarCount ? 100 : 90);
        EXPECT_EQ(::SendMessageW(bar, TBM_GETLINESIZE, 0, 0), tag >= 2 && tag <= 5 ? 2 : 1);
        EXPECT_EQ(::SendMessageW(bar, TBM_GETPAGESIZE, 0, 0), 10);
        EXPECT_EQ(::SendMessageW(bar, TBM_GETPOS, 0, 0), form.trackBar(tag).position);
    }
    EXPECT_EQ(::SendMessageW(control(IdTrackBar0 + 1), TBM_GETPOS, 0, 0), 70) << "100 - S1";
    EXPECT_EQ(::SendMessageW(control(IdTrackBar0 + 6), TBM_GETPOS, 0, 0), 20);
    for (int row = 1; row <= CorrectionRowCount; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const CorrectionRowPlace p = correctionRowPlace(form.LineHeight, row);
        EXPECT_EQ(place(control(IdUpDown0 + row)),
                  (Box{p.upDown.left, p.upDown.top, p.upDown.width, p.upDown.height}));
        EXPECT_EQ(place(control(IdGauge0 + row)),
                  (Box{p.gauge.left, p.gauge.top, p.gauge.width, p.gauge.height}));
        int low = -1, high = -1;
        ::SendMessageW(control(IdUpDown0 + row), UDM_GETRANGE32, WPARAM(&low), LPARAM(&high));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 100);
    }
    EXPECT_EQ(::SendMessageW(control(IdUpDown0 + 1), UDM_GETPOS32, 0, 0), 35);
}

// The keyboard goes from control to control as the children lie, top first: Measure, TrackBar1,
// Graph, Level, TrackBar2 to TrackBar7; the static texts lie among the bars and take no focus.
TEST_F(Form1Win32, TabOrderFollowsTheForm)
{
    open();
    std::vector<int> expected{IdMeasure, IdTrackBar0 + 1, IdGraph, IdLevel};
    for (int tag = 2; tag <= TrackBarCount; ++tag)
        expected.push_back(IdTrackBar0 + tag);
    std::vector<int> tabStops;
    for (HWND w = ::GetWindow(form1->hwnd(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (::GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP)
            tabStops.push_back(::GetDlgCtrlID(w));
    EXPECT_EQ(tabStops, expected);
    // StaticText1 to StaticText4 lie after TrackBar4, StaticText5 after TrackBar5.
    std::vector<std::wstring> order;
    for (HWND w = ::GetWindow(form1->hwnd(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        wchar_t text[8] = {};
        ::GetWindowTextW(w, text, 8);
        const int id = ::GetDlgCtrlID(w);
        if (id > IdTrackBar0 && id <= IdTrackBar0 + TrackBarCount)
            order.push_back(L"T" + std::to_wstring(id - IdTrackBar0));
        else if (text[0] == L'S' && text[1] >= L'1' && text[1] <= L'5' && text[2] == 0)
            order.push_back(text);
    }
    EXPECT_EQ(order,
              (std::vector<std::wstring>{L"T1", L"T2", L"T3", L"T4", L"S1", L"S2", L"S3", L"S4",
                                         L"T5", L"S5", L"T6", L"T7"}));
}

TEST_F(Form1Win32, TheViewButtonsAndLevelChangeTheWindowsWidth)
{
    open();
    EXPECT_EQ(outerWidth(), DialViewWidth);
    click(IdGraph);
    EXPECT_EQ(form.Width, GraphViewWidth);
    EXPECT_EQ(outerWidth(), GraphViewWidth);
    EXPECT_TRUE(::IsWindowEnabled(control(IdMeasure)));
    EXPECT_FALSE(::IsWindowVisible(control(IdTrackBar0 + 1))) << "the panel is closed";
    click(IdLevel);
    EXPECT_EQ(outerWidth(), form.PanelWidth + 10);
    wchar_t caption[16] = {};
    ::GetWindowTextW(control(IdLevel), caption, 16);
    EXPECT_EQ(std::wstring(caption), L"Save");
    click(IdLevel);
    EXPECT_EQ(outerWidth(), GraphViewWidth);
    // Save wrote the bars as they stand.
    EXPECT_NE(readFile(fileNames().IniFileName).find("\r\nS1=30\r\n"), std::string::npos);
    click(IdMeasure);
    EXPECT_EQ(outerWidth(), DialViewWidth);
}

TEST_F(Form1Win32, AnUpDownStepShowsBeforeAndItsReleaseWritesTheFactorsOnce)
{
    open();
    HWND upDown = control(IdUpDown0 + 1);
    NMUPDOWN step{};
    step.hdr.hwndFrom = upDown;
    step.hdr.idFrom = UINT_PTR(IdUpDown0 + 1);
    step.hdr.code = UDN_DELTAPOS;
    step.iPos = 35;
    step.iDelta = 1;
    // The control's own notification: the form takes the step, the control keeps out of it.
    EXPECT_EQ(::SendMessageW(form1->hwnd(), WM_NOTIFY, step.hdr.idFrom, LPARAM(&step)), TRUE);
    EXPECT_EQ(form.Rows[0].upDownPosition, 36);
    EXPECT_EQ(form.Rows[0].valueText, "0.35") << "the value from before the step";
    EXPECT_EQ(::SendMessageW(upDown, UDM_GETPOS32, 0, 0), 36);
    EXPECT_EQ(readFile(fileNames().SettingsFileName).find("R2="), std::string::npos);
    // A right button pressed and released on it: no step, all eight factors written.
    ::SendMessageW(upDown, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 5));
    ::SendMessageW(upDown, WM_RBUTTONUP, 0, MAKELPARAM(20, 5));
    pump();
    EXPECT_EQ(form.Rows[0].valueText, "0.36");
    const std::string settings = readFile(fileNames().SettingsFileName);
    EXPECT_NE(settings.find("R1=0.36\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("R8=0\r\n"), std::string::npos) << settings;
    // A release without its press on the up-down is none of its.
    writeFile(fileNames().SettingsFileName, "[Consist]\r\n");
    ::SendMessageW(upDown, WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
    pump();
    EXPECT_EQ(readFile(fileNames().SettingsFileName), "[Consist]\r\n");
}

TEST_F(Form1Win32, TheSessionsEndRunsTheWindowsEndInsideItsMessage)
{
    open();
    form.Left = 300;
    form.Top = 200;
    form.Visible = true;
    form1->showModel();
    EXPECT_EQ(::SendMessageW(form1->hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_FALSE(sessionEnded) << "asked, not yet ended";
    ::SendMessageW(form1->hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(sessionEnded);
    EXPECT_FALSE(form.Timer1Enabled);
    EXPECT_FALSE(::IsWindowVisible(form1->hwnd()));
    const std::string ini = readFile(fileNames().IniFileName);
    EXPECT_NE(ini.find("[Position]\r\nLeft=300\r\nTop=200\r\n"), std::string::npos) << ini;
    EXPECT_EQ(readFile(fileNames().StatusFileName), "[General]\r\nStatus=3\r\n");
    const auto messages = logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Destroy");
    // The close after it runs nothing twice.
    form1->destroyForm();
    EXPECT_EQ(logMessages(), messages);
}

}  // namespace
}  // namespace konsivo
