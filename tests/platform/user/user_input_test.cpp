// user_input_test.cpp — activation order and refusal, the modal-owner pattern, focus, pointer
// routing (capture, disabled windows, click activation), double clicks, the cursor position
// and keys.
#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using UserActivation = UserTest;

// Used as a filter only. The expected lists below give the order of arrival, not the order written
// here.
const std::initializer_list<UINT> kActivation = {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP};

TEST_F(UserActivation, LoserHearsFirstThenWinner) {
    HWND a = Popup("a", 0, 0, 100, 100);
    // Nothing was active before, so no window loses anything and the application itself becomes
    // active first. The second popup belongs to the same application, which is why WM_ACTIVATEAPP
    // is missing from the next list.
    EXPECT_EQ(Log(kActivation), (std::vector<std::string>{"a WM_ACTIVATEAPP 1", "a WM_NCACTIVATE 1",
                                                          "a WM_ACTIVATE 1"}));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a) << "default handling of WM_ACTIVATE takes the focus";
    g_msgs.clear();
    HWND b = Popup("b", 50, 50, 100, 100);
    EXPECT_EQ(Log(kActivation), (std::vector<std::string>{"a WM_NCACTIVATE 0", "a WM_ACTIVATE 0",
                                                          "b WM_NCACTIVATE 1", "b WM_ACTIVATE 1"}));
    EXPECT_FALSE(sys().user().CaptionActive(a));
    EXPECT_TRUE(sys().user().CaptionActive(b));
    g_msgs.clear();
    // Destroying the active window hands activation back to the remaining popup, with the same
    // loser-first order as before.
    DestroyWindow(b);
    EXPECT_EQ(Log(kActivation), (std::vector<std::string>{"b WM_NCACTIVATE 0", "b WM_ACTIVATE 0",
                                                          "a WM_NCACTIVATE 1", "a WM_ACTIVATE 1"}));
    EXPECT_EQ(GetActiveWindow(), a);
    g_msgs.clear();
    DestroyWindow(a);
    // No window is left to win, so only the losing half of the exchange is sent.
    EXPECT_EQ(Log(kActivation), (std::vector<std::string>{"a WM_NCACTIVATE 0", "a WM_ACTIVATE 0"}))
        << "a window being destroyed gets no WM_ACTIVATEAPP";
    EXPECT_EQ(GetActiveWindow(), 0);
}

TEST_F(UserActivation, RefusedDeactivationKeepsCaptionActive) {
    HWND a = Popup("a", 0, 0, 100, 100);
    g_answer = [a](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // Returning 0 to WM_NCACTIVATE with wParam 0 is the refusal. Every other message goes to
        // default handling, including the WM_ACTIVATE that follows.
        if (h == a && m == WM_NCACTIVATE && w == 0) return 0;
        return std::nullopt;
    };
    HWND b = Popup("b", 50, 50, 100, 100);
    EXPECT_EQ(GetActiveWindow(), b) << "the activation moves all the same";
    EXPECT_TRUE(sys().user().CaptionActive(a));
    // The trace line names the window class, not the window's title "a".
    EXPECT_TRUE(Traced("ncactivate refused Plain"));
}

TEST_F(UserActivation, ModalOwnerIsDeactivatedAndComesBack) {
    // Topmost, so that the z-order check below means something: the dialog is created without
    // WS_EX_TOPMOST and has to rise above this window because it is owned by it.
    HWND owner = Popup("owner", 0, 0, 640, 480, WS_VISIBLE, 0, "Plain", WS_EX_TOPMOST);
    ASSERT_EQ(GetFocus(), owner);
    g_msgs.clear();
    // The steps follow the usual modal pattern: disable the owner, show the dialog, enable the
    // owner, destroy the dialog.
    EnableWindow(owner, FALSE);
    EXPECT_EQ(GetFocus(), 0) << "a disabled window loses the focus";
    HWND dlg = Popup("dlg", 100, 100, 200, 100, WS_VISIBLE | WS_CAPTION, owner);
    EXPECT_EQ(GetActiveWindow(), dlg);
    EXPECT_EQ(GetWindow(owner, GW_HWNDFIRST), dlg) << "above its topmost owner";
    // A click on the disabled owner beeps and goes nowhere.
    g_msgs.clear();
    // The dialog covers x 100 to 299 and y 100 to 199, so (5, 5) hits only the disabled owner.
    Feed({Button(true, 5, 5), Button(false, 5, 5)});
    EXPECT_TRUE(Traced("beep"));
    EXPECT_TRUE(Log({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEACTIVATE}).empty());
    g_msgs.clear();
    // The owner is enabled before the dialog goes, because a disabled window is no candidate for
    // the activation that the dialog gives up.
    EnableWindow(owner, TRUE);
    DestroyWindow(dlg);
    // Activation changes hands while the dialog still exists: both WM_ACTIVATE messages come
    // before its WM_DESTROY.
    EXPECT_EQ(Log({WM_ENABLE, WM_NCACTIVATE, WM_ACTIVATE, WM_DESTROY}),
              (std::vector<std::string>{"owner WM_ENABLE 1", "dlg WM_NCACTIVATE 0",
                                        "dlg WM_ACTIVATE 0", "owner WM_NCACTIVATE 1",
                                        "owner WM_ACTIVATE 1", "dlg WM_DESTROY 0"}));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), owner);
}

TEST_F(UserActivation, ClickActivatesAnInactiveWindow) {
    HWND a = Popup("a", 0, 0, 100, 100);
    HWND b = Popup("b", 200, 0, 100, 100);
    ASSERT_EQ(GetActiveWindow(), b);
    g_msgs.clear();
    // The second popup starts at x 200, so this press lands in the inactive first one.
    Feed({Button(true, 10, 10)});
    EXPECT_EQ(GetActiveWindow(), a);
    // The cursor and activation questions come before the switch, and the press is delivered last.
    // WM_ACTIVATE 2 means activated by a click, where 1 would mean activated in another way. The
    // final 1 is the left-button flag in wParam, not a handle.
    EXPECT_EQ(Log({WM_SETCURSOR, WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}),
              (std::vector<std::string>{
                  "a WM_SETCURSOR " + std::to_string(a), "a WM_MOUSEACTIVATE " + std::to_string(a),
                  "b WM_ACTIVATE 0", "a WM_ACTIVATE 2", "a WM_LBUTTONDOWN 1"}));
}

using UserFocus = UserTest;

TEST_F(UserFocus, FocusMovesWithKillAndSetAndSkipsDisabledWindows) {
    HWND p = Popup("p", 0, 0, 100, 100);
    HWND c = Child("c", p, 0, 0, 10, 10, 1);
    HWND d = Child("d", p, 20, 0, 10, 10, 2, WS_VISIBLE | WS_DISABLED);
    g_msgs.clear();
    // SetFocus returns the window that had the focus before. In the messages, wParam names the
    // other party: the gaining window in WM_KILLFOCUS, the losing one in WM_SETFOCUS.
    EXPECT_EQ(SetFocus(c), p);
    EXPECT_EQ(Log({WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<std::string>{"p WM_KILLFOCUS " + std::to_string(c),
                                        "c WM_SETFOCUS " + std::to_string(p)}));
    // Focusing a disabled window fails with 0 and leaves the focus where it was.
    EXPECT_EQ(SetFocus(d), 0);
    EXPECT_EQ(GetFocus(), c);
    // Zero takes the focus away from everyone, and the call still reports the previous holder.
    EXPECT_EQ(SetFocus(0), c);
    EXPECT_EQ(GetFocus(), 0);
}

using UserPointer = UserTest;

TEST_F(UserPointer, CaptureTakesAllPointerInputWithoutSetCursor) {
    HWND a = Popup("a", 0, 0, 100, 100);
    HWND b = Popup("b", 200, 0, 100, 100);
    // Puts the pointer over the second popup before the capture starts, so that the next move
    // would go there without it.
    Feed({Move(250, 50)});
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    g_msgs.clear();
    Feed({Move(260, 40)});
    // A failed ASSERT leaves the test here, before back() could be called on an empty list.
    ASSERT_EQ(Log({WM_MOUSEMOVE, WM_SETCURSOR}), (std::vector<std::string>{"a WM_MOUSEMOVE 0"}));
    // The capturing window has its origin at (0, 0), so its client coordinates equal the screen
    // position even though the pointer is outside it.
    EXPECT_EQ(LOWORD(g_msgs.back().lParam), 260);
    EXPECT_EQ(HIWORD(g_msgs.back().lParam), 40);
    ReleaseCapture();
    g_msgs.clear();
    Feed({Move(261, 41)});
    EXPECT_EQ(Log({WM_MOUSEMOVE}), (std::vector<std::string>{"b WM_MOUSEMOVE 0"}));
    // After the release the window under the pointer gets the move again, in its own coordinates:
    // 261 - 200 = 61.
    EXPECT_EQ(LOWORD(g_msgs.back().lParam), 61);
    SetCapture(b);
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), 0) << "capture ends with the window";
}

TEST_F(UserPointer, DisabledChildLetsItsParentHaveTheClick) {
    HWND p = Popup("p", 0, 0, 100, 100);
    Child("c", p, 10, 10, 20, 20, 1, WS_VISIBLE | WS_DISABLED);
    HWND e = Child("e", p, 50, 10, 20, 20, 2);
    g_msgs.clear();
    // The first press falls in the disabled child, which covers 10 to 29 both ways, and passes to
    // the parent. The second falls in the enabled child.
    Feed({Button(true, 15, 15), Button(true, 55, 15)});
    EXPECT_EQ(Log({WM_LBUTTONDOWN}),
              (std::vector<std::string>{"p WM_LBUTTONDOWN 1", "e WM_LBUTTONDOWN 1"}));
    for (const auto& r : g_msgs) {
        if (r.msg == WM_LBUTTONDOWN && r.hwnd == e) {
            // The child starts at x 50, so a press at screen x 55 arrives as 5.
            EXPECT_EQ(LOWORD(r.lParam), 5) << "client coordinates of the child";
        }
    }
}

struct ClickCase {
    const char* what;
    const char* cls;
    // Virtual milliseconds from the first press to the second.
    uint32_t gap;
    // Offset of the second click from the first, which is at (100, 100).
    int dx, dy;
    bool dbl;
};

TEST_F(UserPointer, DoubleClicksNeedTheClassStyleTimeAndPlace) {
    // The pairs sit on either side of each limit: 452 ms still counts and 453 does not; an offset
    // of 2 pixels still counts and 3 does not, in either direction. Each failing case breaks only
    // one condition.
    const ClickCase cases[] = {
        {"quick and close", "Dbl", 100, 0, 0, true},
        {"at the time limit", "Dbl", 452, 2, 2, true},
        {"too late", "Dbl", 453, 0, 0, false},
        {"too far across", "Dbl", 100, 3, 0, false},
        {"too far down", "Dbl", 100, 0, -3, false},
        {"class without CS_DBLCLKS", "Plain", 100, 0, 0, false},
    };
    // Cases start 10000 ms apart, far more than the largest gap, so the last click of one case
    // cannot pair with the first of the next.
    uint32_t t = 10000;
    for (const auto& c : cases) {
        HWND w = Popup(c.what, 0, 0, 200, 200, WS_VISIBLE, 0, c.cls);
        g_msgs.clear();
        sys().SetNow(t);
        Feed({Button(true, 100, 100), Button(false, 100, 100)});
        // Measured from the first press, since that whole click was fed at time t.
        sys().SetNow(t + c.gap);
        Feed({Button(true, 100 + c.dx, 100 + c.dy), Button(false, 100 + c.dx, 100 + c.dy)});
        const std::string n = c.what;
        // The second press turns into WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, not in addition
        // to it. The release is the same either way.
        const std::vector<std::string> want =
            c.dbl ? std::vector<std::string>{n + " WM_LBUTTONDOWN 1", n + " WM_LBUTTONUP 0",
                                             n + " WM_LBUTTONDBLCLK 1", n + " WM_LBUTTONUP 0"}
                  : std::vector<std::string>{n + " WM_LBUTTONDOWN 1", n + " WM_LBUTTONUP 0",
                                             n + " WM_LBUTTONDOWN 1", n + " WM_LBUTTONUP 0"};
        EXPECT_EQ(Log({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}), want) << c.what;
        DestroyWindow(w);
        t += 10000;
    }
}

TEST_F(UserPointer, ThirdClickAfterDoubleIsASingleAgain) {
    Popup("w", 0, 0, 200, 200, WS_VISIBLE, 0, "Dbl");
    g_msgs.clear();
    // The test does not set the clock between these clicks and all share one point, so the third
    // would pair with the second if a double click did not use up its first press.
    for (int i = 0; i < 3; ++i) Feed({Button(true, 5, 5), Button(false, 5, 5)});
    EXPECT_EQ(Log({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<std::string>{"w WM_LBUTTONDOWN 1", "w WM_LBUTTONDBLCLK 1",
                                        "w WM_LBUTTONDOWN 1"}));
}

TEST_F(UserPointer, SetCursorAsksTheParentThenUsesTheClassCursor) {
    const HCURSOR arrow = sys().gdi().SystemCursor(32512);
    ASSERT_NE(arrow, 0);
    // Filled in by hand because Register has no parameter for a cursor.
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    wc.hInstance = inst;
    wc.hCursor = arrow;
    wc.lpszClassName = "Arrowed";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND p = Popup("p", 0, 0, 100, 100, WS_VISIBLE, 0, "Arrowed");
    // This child's class, Plain, has no cursor of its own, so the arrow can only come from the
    // parent.
    HWND c = Child("c", p, 10, 10, 20, 20, 1);
    // Clears the cursor first, so that finding the arrow later shows the move has set it.
    SetCursor(0);
    g_msgs.clear();
    Feed({Move(15, 15)});
    // Default handling passes the question up from child to parent. Both messages carry the
    // child's handle, because wParam names the window under the pointer, not the receiver.
    EXPECT_EQ(Log({WM_SETCURSOR}),
              (std::vector<std::string>{"c WM_SETCURSOR " + std::to_string(c),
                                        "p WM_SETCURSOR " + std::to_string(c)}));
    EXPECT_EQ(sys().user().CurrentCursor(), arrow) << "the parent's class cursor answered";
    g_answer = [p](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == p && m == WM_SETCURSOR) {
            SetCursor(0);
            // TRUE marks the question as answered, so default handling does not run and cannot put
            // the class cursor back.
            return TRUE;
        }
        return std::nullopt;
    };
    // This point is outside the child, so the parent is asked directly.
    Feed({Move(50, 50)});
    EXPECT_EQ(sys().user().CurrentCursor(), 0) << "a window that hides the cursor";
}

TEST_F(UserPointer, ControlCenterFindsTheActiveWindowsControls) {
    HWND p = Popup("p", 100, 100, 200, 200);
    HWND g = Child("g", p, 10, 10, 100, 100, 50);
    // A grandchild of the popup, so the search has to go deeper than direct children.
    Child("c", g, 10, 20, 30, 40, 7);
    POINT pt;
    ASSERT_TRUE(sys().user().ControlCenter(7, &pt));
    // Each level adds its offset, then half the control's size: x is 100 + 10 + 10 + 30 / 2 = 135,
    // and y is 100 + 10 + 20 + 40 / 2 = 150.
    EXPECT_EQ(pt.x, 100 + 10 + 10 + 15);
    EXPECT_EQ(pt.y, 100 + 10 + 20 + 20);
    EXPECT_FALSE(sys().user().ControlCenter(8, &pt));
    // Creating this popup makes it the active window, which takes the control out of reach
    // although it still exists.
    Popup("other", 0, 0, 10, 10);
    EXPECT_FALSE(sys().user().ControlCenter(7, &pt)) << "only the active window counts";
}

struct CursorCase {
    int x, y, wantX, wantY;
};

TEST_F(UserPointer, SetCursorPosStaysOnTheScreen) {
    // Each axis is clamped by itself to 0..639 or 0..479. For example (700, -1) ends at (639, 0).
    const CursorCase cases[] = {
        {10, 20, 10, 20},     {-5, 3, 0, 3},     {639, 479, 639, 479},
        {640, 480, 639, 479}, {700, -1, 639, 0},
    };
    for (const auto& c : cases) {
        SetCursorPos(static_cast<SHORT>(c.x), static_cast<SHORT>(c.y));
        POINT p;
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.wantY) << c.x << "," << c.y;
    }
}

TEST_F(UserPointer, MessagePosIsWhereThePointerWas) {
    HWND w = Popup("w", 0, 0, 200, 200);
    (void)w;
    // Injected without Feed, which would dispatch the move before PeekMessage could fetch it.
    sys().user().InjectInput(Move(30, 40));
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    // Moves the pointer after the message was fetched. GetMessagePos must still report (30, 40),
    // the place that belongs to that message.
    SetCursorPos(100, 100);
    EXPECT_EQ(LOWORD(GetMessagePos()), 30);
    EXPECT_EQ(HIWORD(GetMessagePos()), 40);
}

using UserKeys = UserTest;

TEST_F(UserKeys, KeysGoToTheFocusAndAltMakesSystemKeys) {
    HWND p = Popup("p", 0, 0, 100, 100);
    HWND c = Child("c", p, 0, 0, 10, 10, 1);
    SetFocus(c);
    g_msgs.clear();
    MSG m;
    sys().user().InjectInput(Key(true, 'Q', 'q'));
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    // The key state follows the messages taken from the queue, so it is checked after PeekMessage
    // removed the press. A key that is down sets the top bit, which makes the result negative.
    EXPECT_EQ(GetKeyState('Q') < 0, true);
    // Posts the WM_CHAR, which is still waiting when Feed adds the release of Q. That is why 113
    // comes before WM_KEYUP in the list.
    TranslateMessage(&m);
    DispatchMessage(&m);
    // The release of Alt itself carries `alt` false and is still expected as a system key,
    // WM_SYSKEYUP 18.
    Feed({Key(false, 'Q'), Key(true, VK_MENU, 0, true), Key(true, 'X', 'x', true),
          Key(false, 'X', 0, true), Key(false, VK_MENU, 0, false)});
    EXPECT_EQ(
        Log({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}),
        (std::vector<std::string>{"c WM_KEYDOWN 81", "c WM_CHAR 113", "c WM_KEYUP 81",
                                  "c WM_SYSKEYDOWN 18", "c WM_SYSKEYDOWN 88", "c WM_SYSCHAR 120",
                                  "c WM_SYSKEYUP 88", "c WM_SYSKEYUP 18"}));
    EXPECT_EQ(GetKeyState('Q') < 0, false);
    EXPECT_EQ(GetKeyState(VK_MENU) < 0, false);
    // The context bit of a system key.
    for (const auto& r : g_msgs) {
        if (r.msg == WM_SYSKEYDOWN && r.wParam == 'X') {
            // Bit 29 of lParam says that Alt was down when the key was pressed.
            EXPECT_TRUE(r.lParam & (1L << 29));
        }
    }
}

TEST_F(UserKeys, WithoutFocusTheActiveWindowGetsSystemKeys) {
    HWND p = Popup("p", 0, 0, 100, 100);
    SetFocus(0);
    g_msgs.clear();
    // No Alt is involved here: the missing focus alone turns the key into WM_SYSKEYDOWN for the
    // active window.
    Feed({Key(true, VK_SPACE, ' ')});
    EXPECT_EQ(Log({WM_KEYDOWN, WM_SYSKEYDOWN}), (std::vector<std::string>{"p WM_SYSKEYDOWN 32"}));
    (void)p;
}

// Ctrl+Esc is the system's task-list key: the active window gets WM_SYSCOMMAND with
// SC_TASKLIST in place of the Escape, which the focus never sees go down; Escape alone, and
// with Shift, stays a key.
TEST_F(UserKeys, CtrlEscapeIsTheTaskListCommandToTheActiveWindow) {
    HWND p = Popup("p", 0, 0, 100, 100);
    Child("c", p, 0, 0, 10, 10, 1);
    // With the focus on the child, the two destinations can be told apart: keys go to "c", the
    // command to "p".
    SetFocus(GetDlgItem(p, 1));
    g_msgs.clear();
    // Key sets neither Ctrl nor Shift. The event is taken by value, so each call gives back its
    // own changed copy.
    auto with = [](zp::InputEvent e, bool ctrl, bool shift) {
        e.ctrl = ctrl;
        e.shift = shift;
        return e;
    };
    Feed({with(Key(true, VK_CONTROL), true, false), with(Key(true, VK_ESCAPE, 27), true, false),
          with(Key(false, VK_ESCAPE), true, false), with(Key(false, VK_CONTROL), false, false),
          with(Key(true, VK_ESCAPE, 27), false, true), with(Key(false, VK_ESCAPE), false, true)});
    // 61744 is 0xF130. Only the press of Escape is replaced; its release still reaches the focus
    // as WM_KEYUP 27. The single WM_CHAR 27 comes from the later Escape with Shift.
    EXPECT_EQ(Log({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSCOMMAND}),
              (std::vector<std::string>{"c WM_KEYDOWN 17", "p WM_SYSCOMMAND 61744", "c WM_KEYUP 27",
                                        "c WM_KEYUP 17", "c WM_KEYDOWN 27", "c WM_CHAR 27",
                                        "c WM_KEYUP 27"}));
    EXPECT_TRUE(Traced("syscommand 0xF130")) << "carried out by default handling";
}

}  // namespace
}  // namespace usertest
