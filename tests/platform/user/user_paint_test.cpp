// user_paint_test.cpp — update regions and WM_PAINT, background erasing with class brushes,
// the visible geometry behind window DCs, repainting what a window uncovers, and saved
// screen bits under CS_SAVEBITS windows.
#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using UserPaint = UserTest;

// Goes by handle and message, so unlike Log it shows how often one window was asked, without
// regard to order.
int Count(UINT msg, HWND h) {
    int n = 0;
    for (const auto& r : g_msgs)
        if (r.msg == msg && r.hwnd == h) ++n;
    return n;
}

TEST_F(UserPaint, PaintComesAfterPostedMessagesAndOnlyWhileInvalid) {
    HWND w = Popup("w", 0, 0, 100, 100);
    // Lets the painting caused by creation finish, so that what follows sees only the
    // invalidations made here.
    sys().user().RunUntilIdle();
    g_msgs.clear();
    InvalidateRect(w, nullptr, FALSE);
    // The second call adds an erase request to an area that is already invalid. The two merge into
    // one WM_PAINT with one erase.
    InvalidateRect(w, nullptr, TRUE);
    PostMessage(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    // PM_NOREMOVE only looks, and the paint message must still be there for the next call.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    // Dispatching is what makes the window valid, through the default WM_PAINT handling. Taking
    // the message from the queue does not.
    DispatchMessage(&m);
    EXPECT_EQ(Count(WM_ERASEBKGND, w), 1) << "erase requested once is done once";
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "painted means valid";
    InvalidateRect(w, nullptr, FALSE);
    // Validating by hand withdraws the pending paint before it is ever fetched.
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    ShowWindow(w, SW_HIDE);
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "hidden windows do not paint";
}

TEST_F(UserPaint, PaintStructDescribesTheUpdateArea) {
    HWND w = Popup("w", 10, 10, 100, 100);
    sys().user().RunUntilIdle();
    // In client coordinates: the window stands at (10, 10), and rcPaint must return these numbers
    // without that offset.
    RECT r{5, 6, 20, 30};
    InvalidateRect(w, &r, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    EXPECT_NE(dc, 0);
    EXPECT_EQ(ps.rcPaint.left, 5);
    EXPECT_EQ(ps.rcPaint.top, 6);
    EXPECT_EQ(ps.rcPaint.right, 20);
    EXPECT_EQ(ps.rcPaint.bottom, 30);
    // The rectangle was invalidated with FALSE, so there is no erase left for the painter to do.
    EXPECT_FALSE(ps.fErase);
    EndPaint(w, &ps);
    EXPECT_EQ(sys().Held().dcs, 0) << "EndPaint gives the DC back";
}

TEST_F(UserPaint, ClassBrushOfASystemColourErasesTheBackground) {
    // A class brush may be a system colour index plus one. The one keeps index 0 apart from a null
    // brush.
    ASSERT_TRUE(Register("White", 0, static_cast<HBRUSH>(COLOR_WINDOW + 1)));
    ASSERT_TRUE(Register("Face", 0, static_cast<HBRUSH>(COLOR_BTNFACE + 1)));
    // A known colour under the windows makes untouched pixels recognisable.
    sys().gdi().FillScreen(0x000000);
    Popup("a", 0, 0, 50, 50, WS_VISIBLE, 0, "White");
    Popup("b", 100, 0, 50, 50, WS_VISIBLE, 0, "Face");
    sys().user().RunUntilIdle();
    EXPECT_EQ(sys().gdi().ScreenPixel(10, 10), 0xFFFFFFu);
    // This window covers x 100 to 149 and y 0 to 49, so (149, 49) is its last pixel and x 150 is
    // the first one outside.
    EXPECT_EQ(sys().gdi().ScreenPixel(149, 49), 0xC0C0C0u);
    EXPECT_EQ(sys().gdi().ScreenPixel(150, 10), 0x000000u) << "nothing outside the window";
    EXPECT_EQ(sys().Held().gdiObjects, 0) << "the temporary brush is deleted";
    EXPECT_EQ(sys().Held().dcs, 0);
}

TEST_F(UserPaint, AnErasedBackgroundAnswerZeroLeavesTheScreenAlone) {
    ASSERT_TRUE(Register("White", 0, static_cast<HBRUSH>(COLOR_WINDOW + 1)));
    sys().gdi().FillScreen(0x123456);
    g_answer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Zero says that nothing was erased. The class has a white brush, so any default erase
        // would show as white in the pixel checked below.
        if (m == WM_ERASEBKGND) return 0;
        return std::nullopt;
    };
    Popup("a", 0, 0, 50, 50, WS_VISIBLE, 0, "White");
    sys().user().RunUntilIdle();
    EXPECT_EQ(sys().gdi().ScreenPixel(10, 10), 0x123456u);
}

TEST_F(UserPaint, DcGeometryLeavesOutWindowsAbove) {
    HWND below = Popup("below", 0, 0, 200, 200);
    HWND above = Popup("above", 50, 50, 50, 50);
    POINT org;
    std::vector<RECT> clip;
    ASSERT_TRUE(sys().user().DcGeometry(below, true, &org, &clip));
    EXPECT_EQ(org.x, 0);
    // Adding up the areas makes the check independent of how the region is cut into rectangles:
    // 40000 - 2500 = 37500.
    long area = 0;
    for (const auto& r : clip) area += long(r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(area, 200L * 200 - 50L * 50);
    ASSERT_TRUE(sys().user().DcGeometry(above, true, &org, &clip));
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip[0].left, 50);
    EXPECT_EQ(org.x, 50);
    ShowWindow(above, SW_HIDE);
    // A hidden window still has a geometry, so the call succeeds with an empty clip. Only a handle
    // without a window, as at the end, makes it fail.
    ASSERT_TRUE(sys().user().DcGeometry(above, true, &org, &clip));
    EXPECT_TRUE(clip.empty()) << "a hidden window draws nowhere";
    // A child is clipped to its parent's client area.
    HWND c = Child("c", below, 190, 190, 50, 50);
    ASSERT_TRUE(sys().user().DcGeometry(c, true, &org, &clip));
    ASSERT_EQ(clip.size(), 1u);
    // The child would reach to 240, but its parent's client area ends at 200, which leaves a 10 by
    // 10 corner.
    EXPECT_EQ(clip[0].right, 200);
    EXPECT_EQ(clip[0].bottom, 200);
    EXPECT_FALSE(sys().user().DcGeometry(0x7777, true, &org, &clip));
}

TEST_F(UserPaint, HidingAWindowRepaintsWhatWasBelow) {
    HWND below = Popup("below", 0, 0, 200, 200);
    HWND top = Popup("top", 50, 50, 50, 50);
    sys().user().RunUntilIdle();
    // The first paints are already done, so the counts below hold only what uncovering the area
    // caused.
    g_msgs.clear();
    DestroyWindow(top);
    sys().user().RunUntilIdle();
    EXPECT_EQ(Count(WM_PAINT, below), 1);
    EXPECT_EQ(Count(WM_ERASEBKGND, below), 1);
}

TEST_F(UserPaint, SavedBitsComeBackInsteadOfARepaint) {
    ASSERT_TRUE(Register("Saves", CS_SAVEBITS, static_cast<HBRUSH>(COLOR_WINDOW + 1)));
    // The popup below has no brush and leaves this green in place, so its return can be seen
    // later.
    sys().gdi().FillScreen(0x00FF00);
    HWND below = Popup("below", 0, 0, 300, 300);  // class Plain: no brush, paints nothing
    sys().user().RunUntilIdle();
    HWND top = Popup("top", 50, 50, 50, 50, WS_VISIBLE, 0, "Saves");
    sys().user().RunUntilIdle();
    // Shows that the upper window really painted over the green, without which the last check
    // would prove nothing.
    EXPECT_EQ(sys().gdi().ScreenPixel(60, 60), 0xFFFFFFu);
    g_msgs.clear();
    DestroyWindow(top);
    sys().user().RunUntilIdle();
    // No paint for the window below means that the green pixel can only come from the saved bits.
    EXPECT_EQ(Count(WM_PAINT, below), 0) << "nothing below repaints";
    EXPECT_EQ(sys().gdi().ScreenPixel(60, 60), 0x00FF00u) << "the old screen is back";
}

}  // namespace
}  // namespace usertest
