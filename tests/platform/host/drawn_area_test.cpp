// drawn_area_test.cpp — the words a recording gives an area from how its drawing calls made
// it: equal words for equal pixels, and none where the calls do not tell it all.
#include "host/drawn_area.h"

#include <functional>

#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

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
        watch = &zp::WatchHowDrawn(gdi().Screen());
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
        s.area = watch->Take(how);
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
    zp::DrawnAreaWatcher* watch = nullptr;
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

}  // namespace
}  // namespace ztest
