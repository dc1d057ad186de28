// gdi_window_test.cpp — DCs of real windows: GetDC asks the window manager for the client
// area's place and visible parts, and ReleaseDC gives the DC back to its own window only.
#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

class GdiWindow : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = sys().moduleInstance();
        wc.lpszClassName = "GdiTestWindow";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = 0) {
        return CreateWindowEx(0, "GdiTestWindow", "", style, static_cast<SHORT>(x),
                              static_cast<SHORT>(y), static_cast<SHORT>(w), static_cast<SHORT>(h),
                              parent, 0, sys().moduleInstance(), nullptr);
    }
    void FillAll(HDC dc) {
        RECT big{-200, -200, 200, 200};
        FillRect(dc, &big, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
};

TEST_F(GdiWindow, GetDcDrawsInTheClientAreaOnly) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 10, 8, 20, 12);
    ASSERT_NE(w, 0);
    gdi().FillScreen(kBlack);
    HDC dc = GetDC(w);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(gdi().DcWindow(dc), w);
    FillAll(dc);
    EXPECT_EQ(Px(10, 8), kWhite);
    EXPECT_EQ(Px(29, 19), kWhite);
    EXPECT_EQ(Px(9, 8), kBlack);
    EXPECT_EQ(Px(30, 19), kBlack);
    EXPECT_EQ(Px(29, 20), kBlack);
    // Client coordinates: (0,0) is the window's top-left corner.
    SetPixel(dc, 1, 1, RGB(1, 2, 3));
    EXPECT_EQ(Px(11, 9), 0x010203u);
    EXPECT_EQ(ReleaseDC(0, dc), 0);  // not the screen's DC
    EXPECT_EQ(sys().Held().dcs, 1);
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(sys().Held().dcs, 0);
    DestroyWindow(w);
}

TEST_F(GdiWindow, ChildDcIsClippedToItsParent) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 10, 10, 20, 20);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 15, 15, 10, 10, parent);  // reaches past the parent
    ASSERT_NE(child, 0);
    gdi().FillScreen(kBlack);
    HDC dc = GetDC(child);
    FillAll(dc);
    EXPECT_EQ(Px(25, 25), kWhite);
    EXPECT_EQ(Px(29, 29), kWhite);
    EXPECT_EQ(Px(30, 29), kBlack);  // beyond the parent
    EXPECT_EQ(Px(24, 25), kBlack);  // left of the child
    ReleaseDC(child, dc);
    DestroyWindow(parent);
}

TEST_F(GdiWindow, GetDcOfABadWindowFails) {
    EXPECT_EQ(GetDC((HWND)0x7777), 0);
    EXPECT_TRUE(HasDiag("GetDC"));
    EXPECT_EQ(sys().Held().dcs, 0);
}

}  // namespace
}  // namespace ztest
