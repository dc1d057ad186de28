// arrow_control_test.cpp — cpArrow in a plain parent window: the scroll codes of presses,
// repeats and releases, the inversion under the pointer, the halves' split, the odd width,
// the painted look, and that a press leaves nothing behind, also when it ends abnormally.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arrow_fixture.h"

namespace arrowtest {
namespace {

constexpr WORD kId = 101;
constexpr UINT kStealCapture = WM_USER + 1;  // the parent takes the mouse capture
constexpr UINT kDestroyArrow = WM_USER + 2;  // the parent destroys the control

HWND g_arrow = 0;

// What the parent finds of the press when SB_ENDSCROLL reaches it.
struct AtEnd {
    WORD bRight;
    bool repeats;  // lpArrowProc still set
    int timers;    // timers held
    bool captured;
};
std::vector<AtEnd> g_atEnd;

LRESULT CALLBACK ParentProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_VSCROLL:
            RecordScroll(wParam, lParam);
            if (wParam == SB_ENDSCROLL)
                g_atEnd.push_back({bRight, lpArrowProc != NULL,
                                   static_cast<int>(zp::Sys().Held().timers),
                                   GetCapture() == g_arrow});
            return 0;
        case kStealCapture:
            SetCapture(hWnd);
            return 0;
        case kDestroyArrow:
            DestroyWindow(g_arrow);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (GetCapture() == hWnd) ReleaseCapture();
            return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// The parent is a popup at (100,100) of 200 by 200; the control a child at (20,30) in it.
class ArrowControl : public ArrowFixture {
protected:
    static constexpr int kParentX = 100, kParentY = 100;

    void SetUp() override {
        ArrowFixture::SetUp();
        ASSERT_TRUE(RegisterArrowClass(hMainInstance));
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = hMainInstance;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "ArrowTestParent";
        ASSERT_TRUE(RegisterClass(&wc));
        hParentWnd = CreateWindowEx(0, "ArrowTestParent", "", WS_POPUP | WS_VISIBLE, kParentX,
                                    kParentY, 200, 200, 0, 0, hMainInstance, NULL);
        ASSERT_NE(hParentWnd, 0);
    }

    // A control of the given class and size at (20, y) in the parent.
    HWND MakeArrow(int cx, int cy, const char* cls = "cpArrow", int y = 30) {
        g_arrow = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE, 20, static_cast<SHORT>(y),
                                 static_cast<SHORT>(cx), static_cast<SHORT>(cy), hParentWnd,
                                 (HMENU)kId, hMainInstance, NULL);
        EXPECT_NE(g_arrow, 0);
        sys().user().RunUntilIdle();  // shown and painted
        baseline = sys().Held();
        g_atEnd.clear();
        return g_arrow;
    }

    // Runs the message loop over the steps until the last one stops it.
    void Run(uint32_t stopAt) {
        steps().Stop(stopAt);
        MSG msg;
        try {
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            ADD_FAILURE() << "the loop ended without the stop step";
        } catch (const zp::ForcedStop&) {
        }
        EXPECT_EQ(steps().Remaining(), 0u) << "steps that never ran";
    }

    RECT ArrowRect() const {
        RECT r;
        GetWindowRect(g_arrow, &r);
        return r;
    }

    std::vector<Scroll> Codes(const std::vector<std::pair<WORD, uint32_t>>& list) const {
        std::vector<Scroll> v;
        for (auto [code, at] : list) v.push_back({code, kId, g_arrow, at});
        return v;
    }

    // Nothing of a press survives: no timer, instance, capture, DC or object beyond the
    // baseline, and the tracking state is idle.
    void ExpectIdle(const char* when) {
        zp::Holdings h = sys().Held();
        EXPECT_EQ(h.timers, baseline.timers) << when;
        EXPECT_EQ(h.procInstances, baseline.procInstances) << when;
        EXPECT_EQ(h.dcs, baseline.dcs) << when;
        EXPECT_EQ(h.gdiObjects, baseline.gdiObjects) << when;
        EXPECT_EQ(GetCapture(), 0) << when;
        EXPECT_EQ(bRight, 0) << when;
        EXPECT_EQ(lpArrowProc, nullptr) << when;
    }

    // The control's screen against the normal look with rows [top, bottom) inverted.
    void ExpectLook(int invTop, int invBottom, const char* when) {
        RECT r = ArrowRect();
        std::vector<std::string> want =
            InvertRows(ReadMap(ZANDREL_TESTDATA "/arrow/arrow_15x15.txt"), invTop, invBottom);
        EXPECT_EQ(Joined(ScreenMap(r)), Joined(want)) << when;
    }

    HWND hParentWnd = 0;
    zp::Holdings baseline;
};

// Screen points of the 15 by 15 control at (120,130): rows 130..136 are the upper half, 137
// the divider row, 138..144 the lower half.
constexpr int kX = 127, kUpY = 132, kMidY = 137, kDownY = 142;
constexpr int kOffX = 250, kOffY = 250;  // on the parent, off the control

struct HoldCase {
    const char* name;
    int button;
    int y;
    bool shift;
    std::vector<std::pair<WORD, uint32_t>> codes;  // pressed at 100, released at 420
    int invTop, invBottom;                         // client rows shown inverted while held
};

const HoldCase kHolds[] = {
    {"LeftUpper",
     kLeft,
     kUpY,
     false,
     {{SB_LINEUP, 100}, {SB_LINEUP, 300}, {SB_LINEUP, 350}, {SB_LINEUP, 400}, {SB_ENDSCROLL, 420}},
     0,
     7},
    {"LeftLower",
     kLeft,
     kDownY,
     false,
     {{SB_LINEDOWN, 100},
      {SB_LINEDOWN, 300},
      {SB_LINEDOWN, 350},
      {SB_LINEDOWN, 400},
      {SB_ENDSCROLL, 420}},
     8,
     15},
    {"RightUpper",
     kRight,
     kUpY,
     false,
     {{SB_PAGEUP, 100}, {SB_PAGEUP, 300}, {SB_PAGEUP, 350}, {SB_PAGEUP, 400}, {SB_ENDSCROLL, 420}},
     0,
     7},
    {"RightLower",
     kRight,
     kDownY,
     false,
     {{SB_PAGEDOWN, 100},
      {SB_PAGEDOWN, 300},
      {SB_PAGEDOWN, 350},
      {SB_PAGEDOWN, 400},
      {SB_ENDSCROLL, 420}},
     8,
     15},
    {"LeftDivider", kLeft, kMidY, false, {{SB_ENDSCROLL, 420}}, 0, 0},
    {"ShiftLeftUpper", kLeft, kUpY, true, {{SB_TOP, 100}, {SB_ENDSCROLL, 100}}, 0, 7},
    {"ShiftLeftLower", kLeft, kDownY, true, {{SB_BOTTOM, 100}, {SB_ENDSCROLL, 100}}, 8, 15},
    {"ShiftRightUpper", kRight, kUpY, true, {{SB_THUMBPOSITION, 100}, {SB_ENDSCROLL, 100}}, 0, 7},
    {"ShiftRightLower", kRight, kDownY, true, {{SB_THUMBTRACK, 100}, {SB_ENDSCROLL, 100}}, 8, 15},
    {"ShiftLeftDivider", kLeft, kMidY, true, {{SB_ENDSCROLL, 100}}, 0, 0},
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class ArrowHold : public ArrowControl, public ::testing::WithParamInterface<HoldCase> {};

// A press at 100 and its release at 420, the pointer still: the codes and when they came, the
// inverted half while held, and nothing left afterwards.
TEST_P(ArrowHold, CodesTimingInversionAndCleanup) {
    const HoldCase& c = GetParam();
    MakeArrow(15, 15);
    const int timersWhileHeld = c.shift ? 0 : 1;  // repeats only without Shift
    Input(100, Button(true, c.button, kX, c.y, c.shift));
    Probe(150, [&] {
        EXPECT_EQ(sys().Held().timers - baseline.timers, timersWhileHeld);
        EXPECT_EQ(GetCapture(), g_arrow);
        ExpectLook(c.invTop, c.invBottom, "held");
    });
    Probe(410, [&] { ExpectLook(c.invTop, c.invBottom, "still held"); });
    Input(420, Button(false, c.button, kX, c.y));
    Probe(430, [&] {
        ExpectIdle("after the release");
        ExpectLook(0, 0, "after the release");
    });
    Run(600);
    // Every code carries the id and the control, SB_THUMBPOSITION and SB_THUMBTRACK too.
    EXPECT_EQ(g_scrolls, Codes(c.codes));
}

INSTANTIATE_TEST_SUITE_P(Gestures, ArrowHold, ::testing::ValuesIn(kHolds),
                         [](const auto& info) { return std::string(info.param.name); });

// The release lets go of the button and the capture first, then tells the parent, and only
// then stops the repeats: SB_ENDSCROLL finds the timer and its instance still there.
TEST_F(ArrowControl, ReleaseSendsEndScrollBeforeStoppingTheRepeats) {
    MakeArrow(15, 15);
    Input(100, Button(true, kLeft, kX, kUpY));
    Input(420, Button(false, kLeft, kX, kUpY));
    Run(600);
    ASSERT_EQ(g_atEnd.size(), 1u);
    EXPECT_EQ(g_atEnd[0].bRight, 0);
    EXPECT_FALSE(g_atEnd[0].captured);
    EXPECT_TRUE(g_atEnd[0].repeats);
    EXPECT_EQ(g_atEnd[0].timers, static_cast<int>(baseline.timers) + 1);
    ExpectIdle("end");
}

TEST_F(ArrowControl, MovingBetweenHalvesMovesInversionAndCode) {
    MakeArrow(15, 15);
    Input(100, Button(true, kLeft, kX, kUpY));
    Input(320, Move(kX, kDownY));
    Probe(330, [&] { ExpectLook(8, 15, "moved to the lower half"); });
    Input(420, Button(false, kLeft, kX, kDownY));
    Probe(430, [&] { ExpectLook(0, 0, "released"); });
    Run(600);
    EXPECT_EQ(g_scrolls, Codes({{SB_LINEUP, 100},
                                {SB_LINEUP, 300},
                                {SB_LINEDOWN, 350},
                                {SB_LINEDOWN, 400},
                                {SB_ENDSCROLL, 420}}));
    ExpectIdle("end");
}

TEST_F(ArrowControl, OffTheControlTicksSendNothingAndReleaseStillEnds) {
    MakeArrow(15, 15);
    Input(100, Button(true, kRight, kX, kUpY));
    Input(250, Move(kOffX, kOffY));
    Probe(260, [&] { ExpectLook(0, 0, "off the control"); });
    Input(370, Move(kX, kDownY));
    Probe(375, [&] { ExpectLook(8, 15, "back over the lower half"); });
    Input(410, Move(kOffX, kOffY));
    Input(420, Button(false, kRight, kOffX, kOffY));  // released off the control
    Probe(430, [&] { ExpectLook(0, 0, "released"); });
    Run(600);
    EXPECT_EQ(g_scrolls, Codes({{SB_PAGEUP, 100}, {SB_PAGEDOWN, 400}, {SB_ENDSCROLL, 420}}));
    ExpectIdle("end");
}

TEST_F(ArrowControl, DividerPressRepeatsOnceOverAHalf) {
    MakeArrow(15, 15);
    Input(100, Button(true, kLeft, kX, kMidY));
    Probe(110, [&] {
        ExpectLook(0, 0, "on the divider");
        EXPECT_EQ(lpUpDown, nullptr);
        EXPECT_EQ(sys().Held().timers, baseline.timers + 1);
    });
    Input(320, Move(kX, kUpY));
    Probe(330, [&] { ExpectLook(0, 7, "over the upper half"); });
    Input(420, Button(false, kLeft, kX, kUpY));
    Run(600);
    EXPECT_EQ(g_scrolls, Codes({{SB_LINEUP, 350}, {SB_LINEUP, 400}, {SB_ENDSCROLL, 420}}));
    ExpectIdle("end");
}

TEST_F(ArrowControl, OtherButtonDuringPressChangesNothing) {
    MakeArrow(15, 15);
    Input(100, Button(true, kLeft, kX, kUpY));
    Input(150, Button(true, kRight, kX, kDownY));
    Input(160, Button(false, kRight, kX, kDownY));
    Input(170, Move(kX, kUpY));
    Probe(180, [&] {
        ExpectLook(0, 7, "after the right click");
        EXPECT_EQ(bRight, WM_LBUTTONDOWN);
        EXPECT_EQ(GetCapture(), g_arrow);
        EXPECT_EQ(sys().Held().timers, baseline.timers + 1);
    });
    Input(420, Button(false, kLeft, kX, kUpY));
    Run(600);
    EXPECT_EQ(g_scrolls, Codes({{SB_LINEUP, 100},
                                {SB_LINEUP, 300},
                                {SB_LINEUP, 350},
                                {SB_LINEUP, 400},
                                {SB_ENDSCROLL, 420}}));
    ExpectIdle("end");
}

// A control from screen row -5 to row 4 splits at row 0: (-5 + 4) / 2 truncates toward zero.
TEST_F(ArrowControl, SplitTruncatesTowardZero) {
    MoveWindow(hParentWnd, kParentX, -20, 200, 200, TRUE);
    MakeArrow(15, 9, "cpArrow", 15);
    ASSERT_EQ(ArrowRect().top, -5);
    ASSERT_EQ(ArrowRect().bottom, 4);
    Input(100, Button(true, kLeft, kX, 0));
    Probe(110, [&] {
        EXPECT_EQ(rUp.top, -5);
        EXPECT_EQ(rUp.bottom, 0);
        EXPECT_EQ(rDown.top, 1);
        EXPECT_EQ(rDown.bottom, 4);
        EXPECT_EQ(rUp.left, 120);
        EXPECT_EQ(rDown.right, 135);
    });
    Input(150, Button(false, kLeft, kX, 0));
    Input(200, Button(true, kLeft, kX, 1));
    Input(250, Button(false, kLeft, kX, 1));
    Run(400);
    // Row 0 is the divider row: no code at that press; row 1 is the lower half.
    EXPECT_EQ(g_scrolls, Codes({{SB_ENDSCROLL, 150}, {SB_LINEDOWN, 200}, {SB_ENDSCROLL, 250}}));
}

TEST_F(ArrowControl, OddWidthWidensAnEvenControlOnce) {
    MakeArrow(14, 15);
    EXPECT_EQ(ODDARROWWINDOW(g_arrow), 0);
    RECT r = ArrowRect();
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right, 135);
    EXPECT_EQ(r.bottom, 145);
    EXPECT_EQ(ODDARROWWINDOW(g_arrow), 1);
    r = ArrowRect();
    EXPECT_EQ(r.right - r.left, 15);
    EXPECT_EQ(r.left, 120);
}

// Without a procedure instance for the timer the press has no repeats, and its release still
// ends it with SB_ENDSCROLL.
TEST_F(ArrowControl, PressWithoutTimerInstanceStillEnds) {
    MakeArrow(15, 15);
    hMainInstance = 0;  // MakeProcInstance refuses a bad instance
    Input(100, Button(true, kLeft, kX, kUpY));
    Probe(310, [&] {
        EXPECT_EQ(sys().Held().timers, baseline.timers);
        EXPECT_EQ(sys().Held().procInstances, baseline.procInstances);
        ExpectLook(0, 7, "held");
    });
    Input(420, Button(false, kLeft, kX, kUpY));
    Run(600);
    EXPECT_EQ(g_scrolls, Codes({{SB_LINEUP, 100}, {SB_ENDSCROLL, 420}}));
    ExpectIdle("end");
}

TEST_F(ArrowControl, CancelModeEndsThePress) {
    MakeArrow(15, 15);
    Input(100, Button(true, kLeft, kX, kUpY));
    Probe(320, [&] { PostMessage(g_arrow, WM_CANCELMODE, 0, 0); });
    Probe(330, [&] {
        ExpectIdle("after WM_CANCELMODE");
        ExpectLook(0, 0, "after WM_CANCELMODE");
    });
    Input(420, Button(false, kLeft, kX, kUpY));
    Run(600);
    EXPECT_EQ(g_scrolls, Codes({{SB_LINEUP, 100}, {SB_LINEUP, 300}, {SB_ENDSCROLL, 320}}));
}

// Another window takes the capture: the next tick finds out and ends the press; afterwards
// the control takes presses again.
TEST_F(ArrowControl, LostCaptureEndsThePressAtTheNextTick) {
    MakeArrow(15, 15);
    Input(100, Button(true, kLeft, kX, kUpY));
    Probe(320, [&] { PostMessage(hParentWnd, kStealCapture, 0, 0); });
    Probe(360, [&] {
        EXPECT_EQ(GetCapture(), hParentWnd);
        EXPECT_EQ(bRight, 0);
        EXPECT_EQ(sys().Held().timers, baseline.timers);
        EXPECT_EQ(sys().Held().procInstances, baseline.procInstances);
        ExpectLook(0, 0, "after the capture went");
    });
    Input(420, Button(false, kLeft, kX, kUpY));  // reaches the parent, which lets go
    Input(500, Button(true, kLeft, kX, kDownY));
    Input(510, Button(false, kLeft, kX, kDownY));
    Run(600);
    EXPECT_EQ(g_scrolls, Codes({{SB_LINEUP, 100},
                                {SB_LINEUP, 300},
                                {SB_ENDSCROLL, 350},
                                {SB_LINEDOWN, 500},
                                {SB_ENDSCROLL, 510}}));
    ExpectIdle("end");
}

TEST_F(ArrowControl, DestroyedWhilePressedLeavesNothing) {
    MakeArrow(15, 15);
    Input(100, Button(true, kRight, kX, kDownY));
    Probe(320, [&] { PostMessage(hParentWnd, kDestroyArrow, 0, 0); });
    Input(420, Button(false, kRight, kX, kDownY));
    Run(600);
    EXPECT_EQ(g_scrolls, Codes({{SB_PAGEDOWN, 100}, {SB_PAGEDOWN, 300}, {SB_ENDSCROLL, 320}}));
    EXPECT_FALSE(IsWindow(g_arrow));
    EXPECT_EQ(sys().Held().windows, baseline.windows - 1);
    ExpectIdle("end");
}

// The class asks for no double clicks, so a quick second click is a second press. A class
// that does ask for them gets the second press as a one-shot code and SB_ENDSCROLL.
TEST_F(ArrowControl, QuickSecondClickIsASecondPress) {
    MakeArrow(15, 15);
    Input(100, Button(true, kLeft, kX, kUpY));
    Input(110, Button(false, kLeft, kX, kUpY));
    Input(150, Button(true, kLeft, kX, kUpY));
    Input(160, Button(false, kLeft, kX, kUpY));
    Run(600);
    EXPECT_EQ(
        g_scrolls,
        Codes({{SB_LINEUP, 100}, {SB_ENDSCROLL, 110}, {SB_LINEUP, 150}, {SB_ENDSCROLL, 160}}));
    ExpectIdle("end");
}

TEST_F(ArrowControl, DoubleClickInAClassThatAsksForThem) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ARROWCONTROLPROC;
    wc.hInstance = hMainInstance;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "cpArrowDbl";
    ASSERT_TRUE(RegisterClass(&wc));
    MakeArrow(15, 15, "cpArrowDbl");
    Input(100, Button(true, kRight, kX, kDownY));
    Input(110, Button(false, kRight, kX, kDownY));
    Input(150, Button(true, kRight, kX, kDownY));
    Probe(155, [&] {
        ExpectIdle("after the double click");
        ExpectLook(0, 0, "after the double click");
    });
    Input(160, Button(false, kRight, kX, kDownY));
    Run(600);
    EXPECT_EQ(
        g_scrolls,
        Codes(
            {{SB_PAGEDOWN, 100}, {SB_ENDSCROLL, 110}, {SB_THUMBTRACK, 150}, {SB_ENDSCROLL, 150}}));
    ExpectIdle("end");
}

TEST_F(ArrowControl, ClassRegistersOnceWithTheArrowCursor) {
    EXPECT_FALSE(RegisterArrowClass(hMainInstance));  // the fixture registered it already
    MakeArrow(15, 15);
    Input(100, Move(kOffX, kOffY));
    Input(110, Move(kX, kUpY));
    Run(200);
    EXPECT_EQ(sys().user().CurrentCursor(), LoadCursor(0, IDC_ARROW));
    EXPECT_TRUE(g_scrolls.empty());  // movement without a press sends nothing
}

// The painted look, derived from the 15 by 15 logical space: at 15 by 15 one unit is one
// pixel; at 30 by 45 x doubles and y triples, and the arrow pen (one logical unit) is two
// pixels wide while the divider keeps the context's own one-pixel pen.
TEST_F(ArrowControl, PaintsArrowsAndDividerAt15x15) {
    MakeArrow(15, 15);
    EXPECT_TRUE(ScreenMatches(ArrowRect(), ZANDREL_TESTDATA "/arrow/arrow_15x15.txt"));
    EXPECT_EQ(sys().Held().gdiObjects, baseline.gdiObjects);
    EXPECT_EQ(sys().Held().dcs, baseline.dcs);
}

TEST_F(ArrowControl, PaintsArrowsAndDividerAt30x45) {
    MakeArrow(30, 45);
    EXPECT_TRUE(ScreenMatches(ArrowRect(), ZANDREL_TESTDATA "/arrow/arrow_30x45.txt"));
}

}  // namespace
}  // namespace arrowtest
