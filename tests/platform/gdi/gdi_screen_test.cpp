// gdi_screen_test.cpp — surfaces' storage, the framebuffer's change tracking and the saved
// bits of windows.
#include <functional>

#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

TEST(Surface, EveryPixelReadsAsItsFillAndTakesWrites) {
    // Small planes come from the heap, large ones are mapped (zero fills from zero pages):
    // both must read as the fill everywhere, the last pixel included, and keep what is written.
    struct Case {
        int w, h;
        uint32_t fill;
        bool mono, whole;
        uint32_t reads;
    };
    const Case cases[] = {
        {16, 16, 0, false, false, 0},
        {16, 16, 0x123456, false, false, 0x123456},
        {640, 480, 0, false, false, 0},
        {640, 480, 0, false, true, 0},
        {640, 480, 0xFF123456, false, false, 0x123456},  // the top byte is not kept
        {512, 512, 0xC0C0C0, true, false, 0xFFFFFF},     // monochrome: the nearer of the two
        {300, 300, 0x202020, true, false, 0},
        {0, 10, 0x123456, false, false, 0},  // no pixels at all
    };
    for (const Case& c : cases) {
        zp::Surface s(c.w, c.h, c.fill, c.mono, c.whole);
        const size_t n = static_cast<size_t>(c.w) * c.h;
        const uint32_t* px = s.Pixels();
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i) wrong += px[i] != c.reads;
        EXPECT_EQ(wrong, 0u) << c.w << "x" << c.h << " fill " << std::hex << c.fill;
        if (n == 0) continue;
        s.Put(c.w - 1, c.h - 1, 0x0000FF);
        s.Put(0, 0, 0xFFFFFF);
        EXPECT_EQ(s.Get(c.w - 1, c.h - 1), s.Stored(0x0000FF));
        EXPECT_EQ(s.Get(0, 0), 0xFFFFFFu);
    }
}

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

TEST_F(GdiTest, SavedBitsKeepRepeatedRowsAndComeBackInPart) {
    // Bands of equal rows (kept once) between rows that differ from the one above.
    zp::Framebuffer& fb = gdi().Screen();
    uint32_t* px = fb.surface().MutablePixels();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            px[y * 64 + x] = y < 10 ? 0x800000u : y % 7 == 0 ? 0x000080u + x : 0x008000u;
    const std::vector<uint32_t> before(px, px + 64 * 48);
    const int id = gdi().SaveBits(RECT{3, 2, 60, 40});
    std::fill(px, px + 64 * 48, 0xFFFFFFu);
    EXPECT_TRUE(gdi().PutBackBits(id, RECT{10, 5, 20, 30}));  // a part; the bits stay
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = x >= 10 && x < 20 && y >= 5 && y < 30;
            ASSERT_EQ(Px(x, y), in ? before[y * 64 + x] : 0xFFFFFFu) << x << "," << y;
        }
    EXPECT_TRUE(gdi().PutBackBits(id, RECT{-5, -5, 2, 100})) << "outside the saved area: nothing";
    EXPECT_EQ(Px(0, 20), 0xFFFFFFu);
    EXPECT_TRUE(gdi().RestoreBits(id));
    for (int y = 2; y < 40; ++y)
        for (int x = 3; x < 60; ++x) ASSERT_EQ(Px(x, y), before[y * 64 + x]) << x << "," << y;
    EXPECT_EQ(Px(61, 20), 0xFFFFFFu);
    EXPECT_FALSE(gdi().PutBackBits(id, RECT{0, 0, 64, 48})) << "restored bits are gone";
}

TEST_F(GdiTest, SavesOfAnUnchangedScreenEachComeBack) {
    // Two saves of one rectangle of an unchanged screen share their pixels: each must still
    // come back whole after the other is gone, and a save after a change must take the change.
    HDC dc = GetDC(0);
    const RECT all{0, 0, 64, 48}, band{0, 10, 64, 20}, part{8, 8, 30, 30};
    FillRect(dc, &all, (HBRUSH)GetStockObject(GRAY_BRUSH));
    FillRect(dc, &band, (HBRUSH)GetStockObject(BLACK_BRUSH));
    SetPixel(dc, 40, 30, RGB(1, 2, 3));
    const std::vector<uint32_t> before(gdi().Screen().Pixels(), gdi().Screen().Pixels() + 64 * 48);
    auto screenIs = [&](const std::vector<uint32_t>& want) {
        return std::equal(want.begin(), want.end(), gdi().Screen().Pixels());
    };
    const int a = gdi().SaveBits(all), b = gdi().SaveBits(all);
    const int c = gdi().SaveBits(part);  // another rectangle: its own pixels
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(gdi().RestoreBits(a));
    EXPECT_TRUE(screenIs(before));
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(gdi().RestoreBits(b)) << "b outlives a, whose pixels it shared";
    EXPECT_TRUE(screenIs(before));
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(gdi().RestoreBits(c));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = x >= 8 && x < 30 && y >= 8 && y < 30;
            ASSERT_EQ(Px(x, y), in ? before[y * 64 + x] : 0xFFFFFFu) << x << "," << y;
        }

    const int d = gdi().SaveBits(all);
    SetPixel(dc, 5, 5, RGB(9, 8, 7));  // a change after d
    const std::vector<uint32_t> changed(gdi().Screen().Pixels(), gdi().Screen().Pixels() + 64 * 48);
    const int e = gdi().SaveBits(all);  // must not share d's pixels
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(gdi().RestoreBits(e));
    EXPECT_TRUE(screenIs(changed));
    EXPECT_EQ(Px(5, 5), 0x090807u);
    EXPECT_TRUE(gdi().RestoreBits(d));
    EXPECT_NE(Px(5, 5), 0x090807u);
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, BitsPutBackLandBeforeTheScreenIsNextReadOrDrawnOn) {
    // Saved bits put back are copied only when the screen is next used: whatever reads or
    // draws next must find them there, and what is drawn must stay on top of them.
    struct Case {
        const char* how;
        std::function<uint32_t(zp::Gdi&, HDC)> use;  // gives the pixel at (5, 5) it finds
    };
    const Case cases[] = {
        {"GetPixel", [](zp::Gdi&, HDC dc) { return zp::PixelFromColorRef(GetPixel(dc, 5, 5)); }},
        {"the screen's pixels", [](zp::Gdi& g, HDC) { return g.Screen().Pixels()[5 * 64 + 5]; }},
        {"SaveBits, then a restore over white",
         [](zp::Gdi& g, HDC dc) {
             const int id = g.SaveBits(RECT{0, 0, 10, 10});
             RECT part{0, 0, 10, 10};
             FillRect(dc, &part, (HBRUSH)GetStockObject(WHITE_BRUSH));
             g.RestoreBits(id);
             return g.ScreenPixel(5, 5);
         }},
        {"BitBlt from the screen",
         [](zp::Gdi& g, HDC dc) {
             HDC mem = CreateCompatibleDC(dc);
             HBITMAP bm = CreateCompatibleBitmap(dc, 8, 8);
             HBITMAP old = (HBITMAP)SelectObject(mem, bm);
             BitBlt(mem, 0, 0, 8, 8, dc, 0, 0, SRCCOPY);
             const uint32_t got = g.BitmapSurface(bm)->Get(5, 5);
             SelectObject(mem, old);
             DeleteObject(bm);
             DeleteDC(mem);
             return got;
         }},
        {"a fill beside it",
         [](zp::Gdi& g, HDC dc) {
             RECT r{20, 20, 30, 30};
             FillRect(dc, &r, (HBRUSH)GetStockObject(GRAY_BRUSH));
             EXPECT_EQ(g.ScreenPixel(25, 25), 0x808080u) << "the fill stays on top";
             return g.ScreenPixel(5, 5);
         }},
    };
    HDC dc = GetDC(0);
    RECT all{0, 0, 64, 48};
    for (const Case& c : cases) {
        FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        SetPixel(dc, 5, 5, RGB(1, 2, 3));
        const int id = gdi().SaveBits(all);
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        const int watch = gdi().Screen().WatchDirty();
        ASSERT_TRUE(gdi().RestoreBits(id));
        EXPECT_EQ(gdi().Screen().TakeDirtyRect(watch).right, 64) << c.how << ": told at once";
        EXPECT_EQ(c.use(gdi(), dc), 0x010203u) << c.how;
        EXPECT_EQ(Px(30, 40), 0u) << c.how;
    }
    // Drawn over the put-back pixels, the drawing wins.
    const int id = gdi().SaveBits(all);
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    gdi().RestoreBits(id);
    SetPixel(dc, 5, 5, RGB(7, 8, 9));
    EXPECT_EQ(Px(5, 5), 0x070809u);
    EXPECT_EQ(Px(6, 5), 0u);
    // A fill of the whole screen covers a write put off: it is never made.
    const int again = gdi().SaveBits(all);
    gdi().RestoreBits(again);
    gdi().FillScreen(0x00FF00);
    EXPECT_EQ(Px(5, 5), 0x00FF00u);
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, AScreenPaintedAndSavedBandByBandComesBackWhole) {
    // Painted through PaintAndSaveScreen, each band is painted before it is compared: the
    // saved pixels must be the painted screen's (repeated rows kept once across the bands'
    // edges), the watchers told, and a save of the unchanged screen must share them. The
    // painter's word on which rows may differ from the row above is taken: a row it does not
    // name comes back as the row above.
    auto colour = [](int x, int y) {
        return y < 20 ? 0x800000u : y % 9 == 0 ? 0x000080u + x : 0x008000u;
    };
    struct Case {
        const char* painter;
        std::function<bool(int)> notes;  // whether row y is noted as changed
        int unnoted;                     // a changed row left out (-1: none)
    };
    const Case cases[] = {
        {"notes every row", [](int) { return true; }, -1},
        {"notes the changes alone", [](int y) { return y == 20 || y % 9 == 0 || y % 9 == 1; }, -1},
        {"leaves out row 27's change",
         [](int y) { return y != 27 && (y == 20 || y % 9 == 0 || y % 9 == 1); }, 27},
    };
    for (const Case& c : cases) {
        gdi().FillScreen(0);
        const int watch = gdi().Screen().WatchDirty();
        std::vector<std::pair<int, int>> bands;
        const int id =
            gdi().PaintAndSaveScreen([&](uint32_t* px, int top, int bottom, uint8_t* changes) {
                bands.emplace_back(top, bottom);
                for (int y = top; y < bottom; ++y) {
                    for (int x = 0; x < 64; ++x) px[y * 64 + x] = colour(x, y);
                    if (c.notes(y)) changes[y] = 1;
                }
            });
        ASSERT_GT(id, 0);
        ASSERT_FALSE(bands.empty());
        EXPECT_EQ(bands.front().first, 0);
        EXPECT_EQ(bands.back().second, 48);
        for (size_t i = 1; i < bands.size(); ++i) EXPECT_EQ(bands[i].first, bands[i - 1].second);
        const RECT told = gdi().Screen().TakeDirtyRect(watch);
        EXPECT_EQ(told.right, 64);
        EXPECT_EQ(told.bottom, 48);
        const uint64_t version = gdi().Screen().Version();
        const int shared = gdi().SaveBits(RECT{0, 0, 64, 48});
        EXPECT_EQ(gdi().Screen().Version(), version) << c.painter;
        for (const int each : {id, shared}) {
            gdi().FillScreen(0xFFFFFF);
            EXPECT_TRUE(gdi().RestoreBits(each));
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(Px(x, y), colour(x, y == c.unnoted ? y - 1 : y))
                        << c.painter << ": " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace ztest
