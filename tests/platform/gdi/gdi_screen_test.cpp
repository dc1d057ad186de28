// gdi_screen_test.cpp — the framebuffer's change tracking and the saved bits of windows.
#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

TEST_F(GdiTest, DirtyRectIsTheUnionOfChangesSinceTheLastCall) {
    const int watch = gdi().Screen().WatchDirty();
    uint64_t v = gdi().Screen().Version();
    HDC dc = GetDC(0);
    RECT a{2, 3, 5, 6}, b{10, 1, 12, 4};
    FillRect(dc, &a, (HBRUSH)GetStockObject(WHITE_BRUSH));
    FillRect(dc, &b, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_GT(gdi().Screen().Version(), v);
    RECT d = gdi().Screen().TakeDirtyRect(watch);
    EXPECT_EQ(d.left, 2);
    EXPECT_EQ(d.top, 1);
    EXPECT_EQ(d.right, 12);
    EXPECT_EQ(d.bottom, 6);
    d = gdi().Screen().TakeDirtyRect(watch);
    EXPECT_EQ(d.right - d.left, 0);
    // Drawing into a memory bitmap leaves the screen alone.
    v = gdi().Screen().Version();
    HDC mem = CreateCompatibleDC(dc);
    RECT c{0, 0, 1, 1};
    FillRect(mem, &c, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(gdi().Screen().Version(), v);
    DeleteDC(mem);
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, EachWatcherTakesItsOwnChanges) {
    zp::Framebuffer& fb = gdi().Screen();
    const int a = fb.WatchDirty();
    fb.MarkDirty(1, 1, 3, 3);
    const int b = fb.WatchDirty();  // sees only what changes from now on
    fb.MarkDirty(10, 10, 12, 12);
    RECT ra = fb.TakeDirtyRect(a);
    EXPECT_EQ(ra.left, 1);
    EXPECT_EQ(ra.bottom, 12);
    RECT rb = fb.TakeDirtyRect(b);  // a's taking left b's changes in place
    EXPECT_EQ(rb.left, 10);
    EXPECT_EQ(rb.top, 10);
    EXPECT_EQ(rb.right, 12);
    EXPECT_EQ(rb.bottom, 12);
    fb.MarkDirty(0, 0, 1, 1);
    EXPECT_EQ(fb.TakeDirtyRect(b).right, 1);
    EXPECT_EQ(fb.TakeDirtyRect(a).right, 1);
    EXPECT_EQ(fb.TakeDirtyRect(a).right, 0) << "taken";
    EXPECT_EQ(fb.TakeDirtyRect(99).right, 0) << "no such watcher";
}

TEST_F(GdiTest, SavedBitsComeBackOnce) {
    HDC dc = GetDC(0);
    SetPixel(dc, 5, 5, RGB(1, 2, 3));
    SetPixel(dc, 62, 46, RGB(4, 5, 6));
    int id = gdi().SaveBits(RECT{4, 4, 70, 50});  // reaches past the screen: clipped
    ASSERT_GT(id, 0);
    RECT all{0, 0, 64, 48};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(gdi().RestoreBits(id));
    EXPECT_EQ(Px(5, 5), 0x010203u);
    EXPECT_EQ(Px(62, 46), 0x040506u);
    EXPECT_EQ(Px(4, 4), 0u);
    EXPECT_EQ(Px(3, 3), 0xFFFFFFu);  // outside the saved area
    EXPECT_FALSE(gdi().RestoreBits(id));
    int other = gdi().SaveBits(RECT{0, 0, 2, 2});
    EXPECT_NE(other, id);
    gdi().DiscardBits(other);
    EXPECT_FALSE(gdi().RestoreBits(other));
    ReleaseDC(0, dc);
}

}  // namespace
}  // namespace ztest
