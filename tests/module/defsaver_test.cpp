// defsaver_test.cpp — the default saver window behaviour with protection off: what ends the
// saver, what does not, the cursor nudge of a click, and the commands it refuses.
//
// A close attempt that succeeds leaves the saver closing for the rest of the process, so each
// test ends the saver at most once.
#include <gtest/gtest.h>

#include "module/module_fixture.h"
#include "saver/bouncer.h"
#include "user/user.h"

namespace ztest {
namespace {

class DefSaver : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_TRUE(AppInit(hMainInstance, 0, SW_SHOWNORMAL, szAppName));
        hwnd = hMainWindow;
    }
    // Sends a message, then lets everything it posted be dispatched; true while the saver
    // window still exists afterwards.
    bool Survives(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        SendMessage(hwnd, msg, wParam, lParam);
        sys().user().RunUntilIdle();
        return IsWindow(hwnd);
    }
    bool MoveTo(SHORT x, SHORT y) {
        SetCursorPos(x, y);
        return Survives(WM_MOUSEMOVE, 0, MAKELONG(x, y));
    }
    POINT Cursor() {
        POINT pt;
        GetCursorPos(&pt);
        return pt;
    }
    HWND hwnd = 0;
};

TEST_F(DefSaver, FirstMovementOnlyRecordsTheBaseline) {
    EXPECT_TRUE(MoveTo(400, 300));
    EXPECT_TRUE(MoveTo(402, 301));   // distance 3 from where the first movement was
    EXPECT_FALSE(MoveTo(396, 300));  // distance 4
    EXPECT_TRUE(sys().user().QuitPosted());
}

TEST_F(DefSaver, DistanceThreeStaysDistanceFourEnds) {
    EXPECT_TRUE(MoveTo(100, 100));
    EXPECT_TRUE(MoveTo(102, 101));
    EXPECT_FALSE(MoveTo(102, 102));
}

TEST_F(DefSaver, SmallMovementsAddUpButBackAndForthDoesNot) {
    EXPECT_TRUE(MoveTo(100, 100));
    EXPECT_TRUE(MoveTo(101, 100));
    EXPECT_TRUE(MoveTo(103, 100));
    EXPECT_TRUE(MoveTo(100, 100));
    EXPECT_TRUE(MoveTo(97, 100));
    EXPECT_TRUE(MoveTo(99, 102));
    EXPECT_FALSE(MoveTo(98, 103));  // 2 + 3 from the baseline
}

TEST_F(DefSaver, TheMessagesPositionIsNotUsed) {
    SetCursorPos(200, 200);
    EXPECT_TRUE(Survives(WM_MOUSEMOVE, 0, MAKELONG(10, 10)));
    EXPECT_TRUE(Survives(WM_MOUSEMOVE, 0, MAKELONG(600, 400)));
    SetCursorPos(204, 200);
    EXPECT_FALSE(Survives(WM_MOUSEMOVE, 0, MAKELONG(200, 200)));
}

TEST_F(DefSaver, LosingTheActivationTestsTheMovement) {
    SetCursorPos(300, 300);
    EXPECT_TRUE(Survives(WM_ACTIVATEAPP, 0));  // records the baseline
    SetCursorPos(302, 301);
    EXPECT_TRUE(Survives(WM_ACTIVATE, WA_INACTIVE));
    SetCursorPos(310, 310);
    EXPECT_TRUE(Survives(WM_ACTIVATE, WA_ACTIVE));  // being activated tests nothing
    EXPECT_FALSE(Survives(WM_ACTIVATE, WA_INACTIVE));
}

TEST_F(DefSaver, ReleasesCharactersAndDoubleClicksDoNotEnd) {
    const UINT messages[] = {WM_KEYUP,     WM_SYSKEYUP,  WM_CHAR,          WM_LBUTTONUP,
                             WM_RBUTTONUP, WM_MBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK};
    for (UINT m : messages) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(Survives(m, VK_SPACE));
    }
}

class DefSaverTrigger : public DefSaver, public ::testing::WithParamInterface<UINT> {};

TEST_P(DefSaverTrigger, EndsTheSaver) {
    EXPECT_FALSE(Survives(GetParam(), GetParam() == WM_SYSKEYDOWN ? VK_MENU : VK_F1));
    EXPECT_TRUE(sys().user().QuitPosted());
}

INSTANTIATE_TEST_SUITE_P(KeysAndButtons, DefSaverTrigger,
                         ::testing::Values(WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN,
                                           WM_RBUTTONDOWN, WM_MBUTTONDOWN));

TEST_F(DefSaver, AClickLeavesTheCursorOneRightAndOneUp) {
    SetCursorPos(200, 200);
    EXPECT_FALSE(Survives(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(200, 200)));
    EXPECT_EQ(Cursor().x, 201);
    EXPECT_EQ(Cursor().y, 199);
}

TEST_F(DefSaver, AClickInTheBottomRightCornerNudgesLeft) {
    SetCursorPos(639, 479);
    EXPECT_FALSE(Survives(WM_RBUTTONDOWN, MK_RBUTTON, MAKELONG(639, 479)));
    EXPECT_EQ(Cursor().x, 638);
    EXPECT_EQ(Cursor().y, 478);
}

TEST_F(DefSaver, AClickAtTheRightEdgeStaysOnTheScreen) {
    // The move down took, so the nudge goes right, and the screen keeps the cursor on it.
    SetCursorPos(639, 200);
    EXPECT_FALSE(Survives(WM_MBUTTONDOWN, MK_MBUTTON, MAKELONG(639, 200)));
    EXPECT_EQ(Cursor().x, 639);
    EXPECT_EQ(Cursor().y, 199);
}

TEST_F(DefSaver, RefusesScreenSaveAndClose) {
    EXPECT_EQ(SendMessage(hwnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    sys().user().RunUntilIdle();
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(sys().user().QuitPosted());
}

TEST_F(DefSaver, HidesTheCursor) {
    SetCursor(LoadCursor(0, IDC_ARROW));
    ASSERT_NE(sys().user().CurrentCursor(), 0);
    SendMessage(hwnd, WM_SETCURSOR, hwnd, MAKELONG(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(sys().user().CurrentCursor(), 0);
}

TEST_F(DefSaver, RefusesDeactivationUntilAnAttemptRuns) {
    EXPECT_EQ(SendMessage(hwnd, WM_NCACTIVATE, FALSE, 0), 0);
    // A key starts the attempt; the gate opens and WM_CLOSE waits in the queue.
    SendMessage(hwnd, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_NE(SendMessage(hwnd, WM_NCACTIVATE, FALSE, 0), 0);
    sys().user().RunUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DefSaver, TriggersWhileClosingAreNotHandledAgain) {
    SendMessage(hwnd, WM_KEYDOWN, VK_SPACE, 0);  // WM_CLOSE posted, not yet dispatched
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    EXPECT_EQ(SendMessage(hwnd, WM_KEYDOWN, VK_SPACE, 0), 0);
    SetCursorPos(300, 300);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // Only the one WM_CLOSE: take it out, and nothing else of the kind is left.
    ASSERT_TRUE(PeekMessage(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    DispatchMessage(&msg);
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
}  // namespace ztest
