// gdi_fill_test.cpp — rectangle fills, frames, inversion, Rectangle and pixels.
#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

// Draws through the GDI calls on a screen whose untouched pixels are black, then reads the result
// straight from the screen surface with Px or a letter picture. A test takes a screen DC from
// GetDC, or a window DC with its own origin and visible box, and releases it at the end. The
// colours here are in pixel order, red in the high byte, while RGB() puts red in the low byte, so
// the two forms can't be compared without conversion. Some tests also watch the dirty rectangle,
// to see what a fill reports as changed.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

// The rect {2, 3, 6, 5} covers x 2 to 5 and y 3 to 4. The picture starts one pixel up and left of
// it, at (1, 2), so its border of dots proves that the neighbours stay untouched.
TEST_F(GdiTest, FillRectCoversLeftAndTopButNotRightAndBottom) {
    HDC dc = GetDC(0);
    ASSERT_NE(dc, 0);
    RECT r{2, 3, 6, 5};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_NE(FillRect(dc, &r, red), 0);
    // clang-format off
    EXPECT_TRUE(MatchesPicture(gdi().Screen().surface(), 1, 2,
                               {"......",
                                ".RRRR.",
                                ".RRRR.",
                                "......"},
                               {{'.', kBlack}, {'R', kRed}}));
    // clang-format on
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(ReleaseDC(0, dc), 1);
}

TEST_F(GdiTest, FillRectOfEmptyOrReversedRectFillsNothing) {
    struct Case {
        const char* what;
        RECT r;
    } cases[] = {
        {"zero width", {5, 5, 5, 10}},
        {"zero height", {5, 5, 10, 5}},
        {"reversed x", {10, 5, 5, 10}},
        {"reversed y", {5, 10, 10, 5}},
    };
    // The watch must exist before the first fill, so that anything a fill marks as changed is
    // seen.
    const int watch = gdi().Screen().WatchDirty();
    HDC dc = GetDC(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Having nothing to fill still counts as success: the result is non-zero, unlike for a bad
        // brush or DC.
        EXPECT_NE(FillRect(dc, &c.r, (HBRUSH)GetStockObject(WHITE_BRUSH)), 0);
        RECT dirty = gdi().Screen().TakeDirtyRect(watch);
        EXPECT_EQ(dirty.right - dirty.left, 0);
        // The 12 by 12 area takes in every corner used above. If reversed edges were swapped
        // instead of treated as empty, {10, 5, 5, 10} would show up as white at x 5 to 9.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) ASSERT_EQ(Px(x, y), kBlack) << x << "," << y;
    }
    ReleaseDC(0, dc);
}

// A brush argument may be a system colour index plus one instead of a handle; the one added keeps
// index 0 from looking like a null brush.
TEST_F(GdiTest, FillRectAcceptsSystemColourBrushValues) {
    HDC dc = GetDC(0);
    RECT r{0, 0, 4, 4};
    // COLOR_BTNFACE + 1: the button face colour, light grey by default.
    EXPECT_NE(FillRect(dc, &r, (HBRUSH)(COLOR_BTNFACE + 1)), 0);
    // The first check follows whatever the system colour is now, converted from COLORREF to pixel
    // order; the second pins the default itself.
    EXPECT_EQ(Px(0, 0), zp::PixelFromColorRef(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(Px(3, 3), 0xC0C0C0u);
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, FillRectWithBadBrushOrDcFails) {
    HDC dc = GetDC(0);
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(FillRect(dc, &r, (HBRUSH)0x7777), 0);
    EXPECT_TRUE(HasDiag("bad brush"));
    EXPECT_EQ(FillRect((HDC)0x7777, &r, (HBRUSH)GetStockObject(WHITE_BRUSH)), 0);
    EXPECT_TRUE(HasDiag("bad DC"));
    // Neither failed call may have drawn before it noticed the bad handle.
    EXPECT_EQ(Px(0, 0), kBlack);
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, FillRectIsClippedToTheWindowDc) {
    // A window whose client area starts at (10, 10) and whose visible part is 10..20.
    const int watch = gdi().Screen().WatchDirty();
    HDC dc = WindowDc(0x4321, POINT{10, 10}, RECT{10, 10, 20, 20});
    // In client coordinates; with the origin at (10, 10) this is 5 to 40 on the screen, beyond the
    // visible box on all four sides.
    RECT r{-5, -5, 30, 30};
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(Px(9, 10), kBlack);
    EXPECT_EQ(Px(10, 9), kBlack);
    EXPECT_EQ(Px(10, 10), kWhite);
    EXPECT_EQ(Px(19, 19), kWhite);
    EXPECT_EQ(Px(20, 19), kBlack);
    EXPECT_EQ(Px(19, 20), kBlack);
    // The dirty area must be the clipped box, not the larger rect that was asked for.
    RECT dirty = gdi().Screen().TakeDirtyRect(watch);
    EXPECT_EQ(dirty.left, 10);
    EXPECT_EQ(dirty.top, 10);
    EXPECT_EQ(dirty.right, 20);
    EXPECT_EQ(dirty.bottom, 20);
    EXPECT_EQ(ReleaseDC(0x4321, dc), 1);
}

// For {1, 1, 5, 4} the frame runs over x 1 to 4 and y 1 to 3, and the two pixels inside keep their
// old colour.
TEST_F(GdiTest, FrameRectDrawsOnePixelInsideTheRect) {
    HDC dc = GetDC(0);
    RECT r{1, 1, 5, 4};
    FrameRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // clang-format off
    EXPECT_TRUE(MatchesPicture(gdi().Screen().surface(), 0, 0,
                               {"......",
                                ".WWWW.",
                                ".W..W.",
                                ".WWWW.",
                                "......"},
                               {{'.', kBlack}, {'W', kWhite}}));
    // clang-format on
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, InvertRectTwiceRestores) {
    HDC dc = GetDC(0);
    RECT a{0, 0, 8, 8};
    HBRUSH br = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    FillRect(dc, &a, br);
    RECT r{2, 2, 6, 6};
    InvertRect(dc, &r);
    // Each channel becomes 0xFF minus itself: 0x12 gives 0xED, 0x34 gives 0xCB and 0x56 gives
    // 0xA9.
    EXPECT_EQ(Px(2, 2), 0xEDCBA9u);
    EXPECT_EQ(Px(1, 1), 0x123456u);
    EXPECT_EQ(Px(6, 6), 0x123456u);
    InvertRect(dc, &r);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Px(x, y), 0x123456u);
    DeleteObject(br);
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, RectangleOutlinesToRightMinusOneAndFillsInside) {
    HDC dc = GetDC(0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The inside comes out white because a DC starts with the white stock brush selected.
    EXPECT_TRUE(Rectangle(dc, 1, 1, 6, 5));
    // clang-format off
    EXPECT_TRUE(MatchesPicture(gdi().Screen().surface(), 0, 0,
                               {".......",
                                ".RRRRR.",
                                ".RWWWR.",
                                ".RWWWR.",
                                ".RRRRR.",
                                "......."},
                               {{'.', kBlack}, {'R', kRed}, {'W', kWhite}}));
    // clang-format on
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    // With a pen this would cover 3 by 3 pixels; without one only x 10 to 11 and y 1 to 2 are
    // filled.
    EXPECT_TRUE(Rectangle(dc, 10, 1, 13, 4));
    // clang-format off
    EXPECT_TRUE(MatchesPicture(gdi().Screen().surface(), 10, 1,
                               {"GG.", "GG.", "..."},
                               {{'.', kBlack}, {'G', 0x808080}}));
    // clang-format on
    SelectObject(dc, oldPen);
    // Succeeds only because the old pen was put back first: an object still selected into a DC
    // can't be deleted.
    EXPECT_TRUE(DeleteObject(pen));
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, SetPixelAndGetPixelGoThroughClipAndColours) {
    HDC dc = WindowDc(0x4444, POINT{4, 4}, RECT{4, 4, 8, 8});
    // Client (1, 2) plus the origin (4, 4) is screen (5, 6). The call returns a COLORREF,
    // 0x030201, while the surface holds 0x010203.
    EXPECT_EQ(SetPixel(dc, 1, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(Px(5, 6), 0x010203u);
    EXPECT_EQ(GetPixel(dc, 1, 2), RGB(1, 2, 3));
    EXPECT_EQ(SetPixel(dc, 10, 2, RGB(1, 2, 3)), 0xFFFFFFFFu);  // outside the visible part
    // Client x -1 is screen x 3, left of the visible box, so reading fails with the same value as
    // writing outside it.
    EXPECT_EQ(GetPixel(dc, -1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Px(14, 6), kBlack);
    ReleaseDC(0x4444, dc);
}

}  // namespace
}  // namespace ztest
