// arrow_dialog_test.cpp — cpArrow placed by a dialog template: a dialog procedure keeps a
// value with ARROWVSCROLLPROC while a person holds, shift-clicks and finally presses OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arrow_fixture.h"

namespace arrowtest {
namespace {

constexpr SHORT kDialog = 3000;
constexpr SHORT kValueField = 100;
constexpr SHORT kSpin = 101;

HWND g_dlg = 0;
SHORT g_value = 0;
std::vector<BYTE> g_limits;  // bLimit after each code
ARROWSTEPS g_steps;

// The test's own "RegisterDialogClasses": what a saver whose dialog places spin arrows does.
BOOL TestRegisterDialogClasses(HINSTANCE hInst) { return RegisterArrowClass(hInst); }

BOOL CALLBACK SpinDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            g_dlg = hDlg;
            g_value = 5;
            SetDlgItemInt(hDlg, kValueField, (UINT)g_value, TRUE);
            return TRUE;
        case WM_VSCROLL:
            RecordScroll(wParam, lParam);
            g_value = ARROWVSCROLLPROC(wParam, g_value, &g_steps);
            g_limits.push_back(g_steps.bLimit);
            SetDlgItemInt(hDlg, kValueField, (UINT)g_value, TRUE);
            return TRUE;
        case WM_COMMAND:
            if (wParam == IDOK || wParam == IDCANCEL) {
                EndDialog(hDlg, (SHORT)wParam);
                return TRUE;
            }
            break;
    }
    return FALSE;
}

class ArrowDialog : public ArrowFixture {
protected:
    void SetUp() override {
        ArrowFixture::SetUp();
        g_steps = ARROWSTEPS{1, -1, 5, -5, 10, 0, 8, 3, 0};
        g_limits.clear();
        g_dlg = 0;
    }

    // A screen point of the spin control: its centre column, a few rows inside one half.
    static POINT SpinPoint(bool upper) {
        RECT r;
        GetWindowRect(GetDlgItem(g_dlg, kSpin), &r);
        POINT p;
        p.x = (SHORT)((r.left + r.right) / 2);
        p.y = (SHORT)(upper ? r.top + 3 : r.bottom - 3);
        return p;
    }

    // A button press and release at a point found when the press is due.
    void Click(uint32_t at, int button, std::function<POINT()> where, bool shift = false,
               uint32_t holdMs = 10) {
        auto pt = std::make_shared<POINT>();
        steps().At(at, [=](std::vector<zp::InputEvent>& out) {
            *pt = where();
            out.push_back(Button(true, button, pt->x, pt->y, shift));
        });
        steps().At(at + holdMs, [=](std::vector<zp::InputEvent>& out) {
            out.push_back(Button(false, button, pt->x, pt->y, shift));
        });
    }

    static std::string FieldText() {
        char sz[16] = "";
        GetDlgItemText(g_dlg, kValueField, sz, sizeof sz);
        return sz;
    }
};

TEST_F(ArrowDialog, HoldShiftClickAndOk) {
    ASSERT_TRUE(TestRegisterDialogClasses(hMainInstance));
    zp::Holdings before = sys().Held();

    // Held on the upper half from 100 to 520: 6 at once, then 7, 8, 9, 10 and 10 at the bound.
    Click(
        100, kLeft, [] { return SpinPoint(true); }, false, 420);
    std::string afterHold;
    Probe(530, [&] { afterHold = FieldText(); });
    // Shift and the right button on the lower half: the lower preset at once.
    Click(
        600, kRight, [] { return SpinPoint(false); }, true);
    std::string afterPreset;
    Probe(620, [&] { afterPreset = FieldText(); });
    Click(700, kLeft, [] {
        POINT p;
        zp::Sys().user().ControlCenter(IDOK, &p);
        return p;
    });
    steps().Stop(5000);  // only reached if the dialog did not end

    FARPROC lpProc = MakeProcInstance(SpinDialogProc, hMainInstance);
    SHORT result = -2;
    try {
        result = DialogBox(hMainInstance, MAKEINTRESOURCE(kDialog), 0, lpProc);
    } catch (const zp::ForcedStop&) {
        ADD_FAILURE() << "the dialog did not end";
    }
    FreeProcInstance(lpProc);
    EXPECT_EQ(result, IDOK);

    HWND hSpin = g_scrolls.empty() ? 0 : g_scrolls[0].hwnd;
    std::vector<Scroll> want = {
        {SB_LINEUP, kSpin, hSpin, 100},    {SB_LINEUP, kSpin, hSpin, 300},
        {SB_LINEUP, kSpin, hSpin, 350},    {SB_LINEUP, kSpin, hSpin, 400},
        {SB_LINEUP, kSpin, hSpin, 450},    {SB_LINEUP, kSpin, hSpin, 500},
        {SB_ENDSCROLL, kSpin, hSpin, 520}, {SB_THUMBTRACK, kSpin, hSpin, 600},
        {SB_ENDSCROLL, kSpin, hSpin, 600},
    };
    EXPECT_EQ(g_scrolls, want);
    EXPECT_NE(hSpin, 0);
    EXPECT_EQ(g_limits, (std::vector<BYTE>{0, 0, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(afterHold, "10");
    EXPECT_EQ(afterPreset, "3");
    EXPECT_EQ(g_value, 3);

    // The dialog and its control are gone, and nothing of the presses is left.
    zp::Holdings after = sys().Held();
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_EQ(after.timers, before.timers);
    EXPECT_EQ(after.procInstances, before.procInstances);
    EXPECT_EQ(after.dcs, before.dcs);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(bRight, 0);
    EXPECT_EQ(steps().Remaining(), 1u);  // the safety stop alone
}

}  // namespace
}  // namespace arrowtest
