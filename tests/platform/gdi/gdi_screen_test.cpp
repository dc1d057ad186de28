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

// The saver's kind of step: a picture copied in at (x, y) and a white strip filled where it
// was (`strip` columns to its left).
struct Step {
    RECT area;
    bool described;
    std::vector<uint64_t> words;
};

class DrawnAreaTest : public GdiTest {
public:  // the cases below draw through it
    void SetUp() override {
        GdiTest::SetUp();
        watch = gdi().Screen().WatchDirty();
        screen = GetDC(0);
        mem = CreateCompatibleDC(screen);
        picture = CreateCompatibleBitmap(screen, 8, 4);
        old = (HBITMAP)SelectObject(mem, picture);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) SetPixel(mem, x, y, RGB(x * 30, y * 60, 90));
    }
    void TearDown() override {
        SelectObject(mem, old);
        DeleteObject(picture);
        DeleteDC(mem);
        ReleaseDC(0, screen);
        GdiTest::TearDown();
    }
    void Draw(int x, int y, int strip = 3) {
        BitBlt(screen, x, y, 8, 4, mem, 0, 0, SRCCOPY);
        RECT r{static_cast<SHORT>(x - strip), static_cast<SHORT>(y), static_cast<SHORT>(x),
               static_cast<SHORT>(y + 4)};
        FillRect(screen, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    Step Take() {
        zp::DrawnArea how;
        Step s;
        s.area = gdi().Screen().TakeDirtyRect(watch, how);
        s.described = how.DescribeInto(s.area, s.words);
        return s;
    }
    std::vector<uint32_t> Pixels(const RECT& r) {
        std::vector<uint32_t> px;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) px.push_back(Px(x, y));
        return px;
    }
    zp::Framebuffer& Screen() { return gdi().Screen(); }
    int watch = -1;
    HDC screen = 0, mem = 0;
    HBITMAP picture = 0, old = 0;
};

TEST_F(DrawnAreaTest, EqualWordsStandForEqualPixelsAndChangeWithTheSource) {
    Take();  // the picture's own drawing went into a memory DC: nothing on the screen yet
    Draw(10, 5);
    const Step a = Take();
    ASSERT_TRUE(a.described);
    EXPECT_EQ(a.area.left, 7);
    EXPECT_EQ(a.area.right, 18);
    Draw(30, 20);
    const Step b = Take();
    ASSERT_TRUE(b.described);
    EXPECT_EQ(b.words, a.words) << "the same drawing at another place";
    EXPECT_EQ(Pixels(b.area), Pixels(a.area));

    // The source's pixels changed: the same calls no longer stand for the same pixels.
    SetPixel(mem, 2, 1, RGB(255, 0, 0));
    Draw(40, 30);
    const Step c = Take();
    ASSERT_TRUE(c.described);
    EXPECT_NE(c.words, a.words);
    EXPECT_NE(Pixels(c.area), Pixels(a.area));
    // And back to equal once the source holds the same pixels again, under a new number.
    SetPixel(mem, 2, 1, RGB(60, 60, 90));
    Draw(20, 30);
    EXPECT_NE(Take().words, a.words);

    // Another strip width, or the picture cut by the screen's edge, is another drawing.
    Draw(10, 5, 2);
    EXPECT_NE(Take().words, a.words);
    Draw(60, 5);
    const Step cut = Take();
    EXPECT_TRUE(cut.described);
    EXPECT_EQ(cut.area.right, 64);
    EXPECT_NE(cut.words, a.words);
}

TEST_F(DrawnAreaTest, AreasTheCallsDoNotFullyDescribeHaveNoWords) {
    struct Case {
        const char* what;
        std::function<void(DrawnAreaTest&)> draw;
    } cases[] = {
        {"a pixel set on its own",
         [](DrawnAreaTest& t) {
             t.Draw(10, 5);
             SetPixel(t.screen, 12, 6, RGB(1, 2, 3));
         }},
        {"text", [](DrawnAreaTest& t) { TextOut(t.screen, 10, 5, "Zz", 2); }},
        {"a gap between two pieces",
         [](DrawnAreaTest& t) {
             RECT r1{0, 0, 2, 2}, r2{5, 5, 7, 7};
             FillRect(t.screen, &r1, (HBRUSH)GetStockObject(WHITE_BRUSH));
             FillRect(t.screen, &r2, (HBRUSH)GetStockObject(BLACK_BRUSH));
         }},
        {"overlapping pieces whose areas add up to the area's, around a gap",
         [](DrawnAreaTest& t) {
             RECT r1{0, 0, 2, 2}, r2{1, 0, 3, 2}, r3{4, 0, 5, 2};  // column 3 is left as it was
             FillRect(t.screen, &r1, (HBRUSH)GetStockObject(WHITE_BRUSH));
             FillRect(t.screen, &r2, (HBRUSH)GetStockObject(BLACK_BRUSH));
             FillRect(t.screen, &r3, (HBRUSH)GetStockObject(GRAY_BRUSH));
         }},
        {"more pieces than are kept",
         [](DrawnAreaTest& t) {
             for (int i = 0; i < zp::DrawnArea::kMaxPieces + 1; ++i) {
                 RECT r{static_cast<SHORT>(i), 0, static_cast<SHORT>(i + 1), 1};
                 FillRect(t.screen, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
             }
         }},
        {"the screen filled as a whole", [](DrawnAreaTest& t) { t.Screen().Fill(0x123456); }},
    };
    for (const Case& c : cases) {
        Take();
        c.draw(*this);
        const Step s = Take();
        EXPECT_FALSE(s.described) << c.what;
        EXPECT_GT(s.area.right, s.area.left) << c.what << ": the area is still reported";
    }
    // Pieces that tile the area between them are a description, and so are pieces that
    // cover it overlapping.
    RECT r1{0, 0, 2, 2}, r2{2, 0, 4, 2};
    FillRect(screen, &r1, (HBRUSH)GetStockObject(WHITE_BRUSH));
    FillRect(screen, &r2, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Take().described);
    RECT r3{0, 0, 3, 2}, r4{2, 0, 5, 2};
    FillRect(screen, &r3, (HBRUSH)GetStockObject(WHITE_BRUSH));
    FillRect(screen, &r4, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Take().described);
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

}  // namespace
}  // namespace ztest
