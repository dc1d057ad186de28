// gdi_blit_test.cpp — memory DCs, bitmap selection rules, block transfers and their clipping,
// object deletion and leak accounting.
#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

uint32_t Tag(int x, int y) {
    return (static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8) + 1;
}

// A memory DC holding a new w×h bitmap whose pixel (x, y) is 0x00XXYY00 + 1, so each pixel
// tells where it came from.
struct Picture {
    HDC dc = 0;
    HBITMAP bm = 0;
    HGDIOBJ old = 0;
};

Picture MakePicture(zp::Gdi& gdi, int w, int h) {
    Picture p;
    p.bm = gdi.CreateBitmap32(w, h, 0);
    p.dc = CreateCompatibleDC(0);
    p.old = SelectObject(p.dc, p.bm);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(p.dc, x, y, zp::ColorRefFromPixel(Tag(x, y)));
    return p;
}

void FreePicture(Picture& p) {
    SelectObject(p.dc, p.old);
    DeleteDC(p.dc);
    DeleteObject(p.bm);
}

TEST_F(GdiTest, BitBltCopiesMemoryBitmapToScreen) {
    Picture p = MakePicture(gdi(), 10, 6);
    HDC screen = GetDC(0);
    ASSERT_TRUE(BitBlt(screen, 20, 30, 10, 6, p.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(Px(20, 30), Tag(0, 0));
    EXPECT_EQ(Px(29, 35), Tag(9, 5));
    EXPECT_EQ(Px(30, 35), kBlack);
    EXPECT_EQ(Px(29, 36), kBlack);
    EXPECT_EQ(Px(19, 30), kBlack);
    ReleaseDC(0, screen);
    FreePicture(p);
}

// Rows are copied and filled in wide moves with the row's end done apart: every width lands
// exactly, touching nothing beside it.
TEST_F(GdiTest, CopiesAndFillsOfEveryWidthLandExactly) {
    Picture p = MakePicture(gdi(), 48, 6);
    HDC screen = GetDC(0);
    RECT all{0, 0, 64, 48};
    // Each width at eight places across a 32-byte boundary of the screen's rows.
    for (int at = 1; at <= 8; ++at)
        for (int w = 1; w <= 40; ++w) {
            FillRect(screen, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
            ASSERT_TRUE(BitBlt(screen, static_cast<SHORT>(at), 5, static_cast<SHORT>(w), 3, p.dc, 1,
                               1, SRCCOPY));
            for (int y = 4; y <= 8; ++y)
                for (int x = at - 1; x <= at + w; ++x) {
                    const bool inside = x >= at && x < at + w && y >= 5 && y < 8;
                    ASSERT_EQ(Px(x, y), inside ? Tag(x - at + 1, y - 4) : kBlack)
                        << "copy " << w << " wide to " << at << ", at " << x << "," << y;
                }
        }
    for (int w = 1; w <= 9; ++w) {
        FillRect(screen, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        RECT r{3, 5, static_cast<SHORT>(3 + w), 8};
        FillRect(screen, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        for (int y = 4; y <= 8; ++y)
            for (int x = 2; x <= 3 + w; ++x) {
                const bool inside = x >= 3 && x < 3 + w && y >= 5 && y < 8;
                ASSERT_EQ(Px(x, y), inside ? kWhite : kBlack)
                    << "fill " << w << " wide, at " << x << "," << y;
            }
    }
    ReleaseDC(0, screen);
    FreePicture(p);
}

// A picture partly beyond each edge of a 64×48 screen shows exactly its visible part.
TEST_F(GdiTest, BitBltClipsAtAllFourScreenEdges) {
    struct Case {
        const char* what;
        int x, y;
    } cases[] = {
        {"left, as the picture entering at x = -85 does", -85 + 3, 5},
        {"top", 10, -4},
        {"right", 60, 10},
        {"bottom", 5, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gdi().FillScreen(kBlack);
        Picture p = MakePicture(gdi(), 150, 8);
        HDC screen = GetDC(0);
        ASSERT_TRUE(BitBlt(screen, c.x, c.y, 150, 8, p.dc, 0, 0, SRCCOPY));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                int sx = x - c.x, sy = y - c.y;
                bool inside = sx >= 0 && sx < 150 && sy >= 0 && sy < 8;
                ASSERT_EQ(Px(x, y), inside ? Tag(sx, sy) : kBlack) << x << "," << y;
            }
        ReleaseDC(0, screen);
        FreePicture(p);
    }
}

TEST_F(GdiTest, BitBltClipsToTheWindowDcAndTheSourceBounds) {
    Picture p = MakePicture(gdi(), 4, 4);
    // Window client at (10, 10), visible only 10..16 × 10..16.
    HDC dc = WindowDc(0x4321, POINT{10, 10}, RECT{10, 10, 16, 16});
    // Asking for 8×8 from a 4×4 bitmap: only the 4×4 that exists is copied.
    ASSERT_TRUE(BitBlt(dc, 4, 4, 8, 8, p.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(Px(14, 14), Tag(0, 0));
    EXPECT_EQ(Px(15, 15), Tag(1, 1));
    EXPECT_EQ(Px(16, 16), kBlack);  // outside the window's visible part
    EXPECT_EQ(Px(13, 14), kBlack);
    ReleaseDC(0x4321, dc);
    FreePicture(p);
}

TEST_F(GdiTest, BitBltCopiesScreenToMemoryAndBetweenMemoryDcs) {
    HDC screen = GetDC(0);
    SetPixel(screen, 5, 6, RGB(10, 20, 30));
    HDC a = CreateCompatibleDC(screen);
    HBITMAP ba = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ oldA = SelectObject(a, ba);
    ASSERT_TRUE(BitBlt(a, 0, 0, 4, 4, screen, 4, 5, SRCCOPY));
    EXPECT_EQ(GetPixel(a, 1, 1), RGB(10, 20, 30));
    HDC b = CreateCompatibleDC(a);
    HBITMAP bb = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ oldB = SelectObject(b, bb);
    ASSERT_TRUE(BitBlt(b, 1, 1, 3, 3, a, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(b, 2, 2), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(b, 1, 1), RGB(0, 0, 0));
    SelectObject(a, oldA);
    SelectObject(b, oldB);
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(ba);
    DeleteObject(bb);
    ReleaseDC(0, screen);
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

TEST_F(GdiTest, BitBltOverlappingCopyOnOneSurfaceReadsBeforeWriting) {
    HDC screen = GetDC(0);
    for (int x = 0; x < 6; ++x) SetPixel(screen, x, 0, RGB(x * 10, 0, 0));
    ASSERT_TRUE(BitBlt(screen, 2, 0, 6, 1, screen, 0, 0, SRCCOPY));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(x + 2, 0), static_cast<uint32_t>(x * 10) << 16);
    ReleaseDC(0, screen);
}

TEST_F(GdiTest, BitBltRasterOperations) {
    HDC screen = GetDC(0);
    RECT all{0, 0, 8, 1};
    HBRUSH grey = CreateSolidBrush(RGB(0x0F, 0x0F, 0x0F));
    FillRect(screen, &all, grey);
    Picture p = MakePicture(gdi(), 1, 1);  // one pixel, 0x000001
    struct Case {
        DWORD rop;
        uint32_t want;
    } cases[] = {
        {SRCCOPY, 0x000001},   {SRCINVERT, 0x0F0F0E}, {SRCAND, 0x000001},  {SRCPAINT, 0x0F0F0F},
        {DSTINVERT, 0xF0F0F0}, {BLACKNESS, 0x000000}, {WHITENESS, kWhite},
    };
    int x = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(BitBlt(screen, x, 0, 1, 1, p.dc, 0, 0, c.rop));
        EXPECT_EQ(Px(x, 0), c.want) << std::hex << c.rop;
        ++x;
    }
    EXPECT_FALSE(BitBlt(screen, 0, 0, 1, 1, p.dc, 0, 0, 0x00123456));
    EXPECT_FALSE(BitBlt(screen, 0, 0, 1, 1, 0, 0, 0, SRCCOPY));  // a copy needs a source
    FreePicture(p);
    DeleteObject(grey);
    ReleaseDC(0, screen);
}

TEST_F(GdiTest, BitBltOfHugeExtentsIsClippedBeforeItIsDone) {
    HDC screen = GetDC(0);
    RECT all{0, 0, 64, 48};
    FillRect(screen, &all, GetStockObject(BLACK_BRUSH));
    Picture p = MakePicture(gdi(), 1, 1);  // one pixel, 0x000001
    // Extents far beyond the screen cost the screen's pixels only, and come out the same.
    ASSERT_TRUE(BitBlt(screen, -20000, -20000, 32767, 32767, 0, 0, 0, DSTINVERT));
    EXPECT_EQ(Px(0, 0), kWhite);
    EXPECT_EQ(Px(63, 47), kWhite);
    ASSERT_TRUE(BitBlt(screen, 0, 0, 32767, 32767, p.dc, 0, 0, SRCINVERT));
    EXPECT_EQ(Px(0, 0), 0xFFFFFEu);
    EXPECT_EQ(Px(1, 0), kWhite);
    // A start cut off by the clip keeps source and destination in step: source (0,0) is
    // destination (5,5).
    ASSERT_TRUE(BitBlt(screen, -20000, -20000, 32767, 32767, p.dc, -20005, -20005, SRCINVERT));
    EXPECT_EQ(Px(5, 5), 0xFFFFFEu);
    EXPECT_EQ(Px(4, 4), kWhite);
    EXPECT_EQ(Px(6, 5), kWhite);
    FreePicture(p);
    ReleaseDC(0, screen);
}

TEST_F(GdiTest, FreshMemoryDcHoldsAOneByOneMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP mine = gdi().CreateBitmap32(3, 3, 0);
    HGDIOBJ first = SelectObject(dc, mine);
    ASSERT_NE(first, 0);
    BITMAP bm{};
    ASSERT_EQ(GetObject(first, sizeof bm, &bm), static_cast<SHORT>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(SelectObject(dc, first), mine);
    // Compatible with a fresh memory DC: monochrome, the classic surprise.
    HBITMAP mono = CreateCompatibleBitmap(dc, 8, 2);
    ASSERT_EQ(GetObject(mono, sizeof bm, &bm), static_cast<SHORT>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    DeleteObject(mono);
    DeleteObject(mine);
    DeleteDC(dc);
}

TEST_F(GdiTest, SelectObjectFailsWithZero) {
    HDC mem = CreateCompatibleDC(0);
    HDC other = CreateCompatibleDC(0);
    HDC screen = GetDC(0);
    HBITMAP bm = gdi().CreateBitmap32(2, 2, 0);
    HBITMAP gone = gdi().CreateBitmap32(2, 2, 0);
    ASSERT_TRUE(DeleteObject(gone));
    ASSERT_NE(SelectObject(mem, bm), 0);
    struct Case {
        const char* what;
        HDC dc;
        HGDIOBJ obj;
        const char* diag;
    } cases[] = {
        {"bad DC", (HDC)0x7777, GetStockObject(WHITE_BRUSH), "bad DC"},
        {"bad object", mem, (HGDIOBJ)0x7777, "bad object"},
        {"deleted bitmap", other, gone, "bad object"},
        {"bitmap held by another DC", other, bm, "is selected into"},
        {"bitmap into a screen DC", screen, bm, "screen DC"},
        {"no object", mem, 0, "bad object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys().trace().Clear();
        EXPECT_EQ(SelectObject(c.dc, c.obj), 0);
        EXPECT_TRUE(HasDiag(c.diag));
    }
    // Brushes, pens and fonts return what they replace.
    HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(SelectObject(screen, br), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(screen, GetStockObject(WHITE_BRUSH)), br);
    EXPECT_EQ(SelectObject(screen, GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(screen, GetStockObject(BLACK_PEN)), GetStockObject(WHITE_PEN));
    DeleteObject(br);
    ReleaseDC(0, screen);
    DeleteDC(mem);  // lets go of bm
    EXPECT_NE(SelectObject(other, bm), 0);
    DeleteDC(other);
    DeleteObject(bm);
}

TEST_F(GdiTest, DeleteObjectRulesForSelectedStockAndStaleObjects) {
    HDC dc = GetDC(0);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_TRUE(HasDiag("still selected"));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));  // stale now
    // Stock objects may be "deleted"; they stay usable.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_NE(SelectObject(dc, GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(GetStockObject(99), 0);
    // DeleteDC refuses a DC that came from GetDC.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(ReleaseDC(0x1234, dc), 0);  // not that window's DC
    EXPECT_EQ(ReleaseDC(0, dc), 1);
    EXPECT_EQ(ReleaseDC(0, dc), 0);  // already released
}

// A released DC's record is handed out again under a new handle: nothing of its last use
// (state, selections, origin, clip) may show through.
TEST_F(GdiTest, ReusedDcRecordsStartFromDefaults) {
    HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_DASH, 1, RGB(4, 5, 6));
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    HBITMAP bm = gdi().CreateBitmap32(4, 4, 0);
    HDC used[2] = {WindowDc(0, POINT{10, 10}, RECT{10, 10, 12, 12}), CreateCompatibleDC(0)};
    ASSERT_NE(SelectObject(used[1], bm), 0);
    for (HDC dc : used) {
        SetTextColor(dc, RGB(9, 9, 9));
        SetBkColor(dc, RGB(8, 8, 8));
        SetBkMode(dc, TRANSPARENT);
        SetPolyFillMode(dc, WINDING);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExt(dc, 2, 3);
        SetViewportExt(dc, 4, 5);
        SetWindowOrg(dc, 7, 7);
        SetViewportOrg(dc, 6, 6);
        MoveTo(dc, 5, 5);
        SelectObject(dc, br);
        SelectObject(dc, pen);
        SelectObject(dc, font);
    }
    ReleaseDC(0, used[0]);
    DeleteDC(used[1]);  // with bm, br, pen and font still selected
    HDC again[2] = {GetDC(0), CreateCompatibleDC(0)};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        HDC dc = again[i];
        ASSERT_NE(dc, 0);
        EXPECT_NE(dc, used[0]);
        EXPECT_NE(dc, used[1]);
        EXPECT_EQ(SetTextColor(dc, 0), 0x000000u);
        EXPECT_EQ(SetBkColor(dc, 0), 0xFFFFFFu);
        EXPECT_EQ(SetBkMode(dc, OPAQUE), OPAQUE);
        EXPECT_EQ(SetPolyFillMode(dc, ALTERNATE), ALTERNATE);
        EXPECT_EQ(GetMapMode(dc), MM_TEXT);
        SetMapMode(dc, MM_ANISOTROPIC);
        EXPECT_EQ(SetWindowExt(dc, 1, 1), static_cast<DWORD>(MAKELONG(1, 1)));
        EXPECT_EQ(SetViewportExt(dc, 1, 1), static_cast<DWORD>(MAKELONG(1, 1)));
        SetMapMode(dc, MM_TEXT);
        EXPECT_EQ(SetWindowOrg(dc, 0, 0), 0u);
        EXPECT_EQ(SetViewportOrg(dc, 0, 0), 0u);
        EXPECT_EQ(MoveTo(dc, 0, 0), 0u);
        EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
        EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), GetStockObject(SYSTEM_FONT));
    }
    // The screen DC draws on the whole screen from (0,0), not through the old origin and clip.
    gdi().FillScreen(kBlack);
    RECT all{0, 0, 64, 48};
    FillRect(again[0], &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(Px(0, 0), kWhite);
    EXPECT_EQ(Px(63, 47), kWhite);
    // The memory DC holds the shared 1x1 monochrome bitmap again, and bm is free.
    HBITMAP mine = gdi().CreateBitmap32(2, 2, 0);
    BITMAP b{};
    HGDIOBJ first = SelectObject(again[1], mine);
    ASSERT_EQ(GetObject(first, sizeof b, &b), static_cast<SHORT>(sizeof b));
    EXPECT_EQ(b.bmWidth, 1);
    EXPECT_EQ(b.bmBitsPixel, 1);
    SelectObject(again[1], first);
    HDC other = CreateCompatibleDC(0);
    EXPECT_NE(SelectObject(other, bm), 0);
    DeleteDC(other);
    ReleaseDC(0, again[0]);
    DeleteDC(again[1]);
    // Their selections ended with the DCs: every object can go.
    for (HGDIOBJ o : {(HGDIOBJ)br, (HGDIOBJ)pen, (HGDIOBJ)font, (HGDIOBJ)bm, (HGDIOBJ)mine})
        EXPECT_TRUE(DeleteObject(o));
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();
}

TEST_F(GdiTest, HoldingsCountLiveDcsAndObjects) {
    zp::Holdings before = sys().Held();
    HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
    HDC dc = GetDC(0);
    HDC mem = CreateCompatibleDC(dc);
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    GetStockObject(GRAY_BRUSH);  // stock objects never count
    zp::Holdings h = sys().Held();
    EXPECT_EQ(h.gdiObjects - before.gdiObjects, 2);
    EXPECT_EQ(h.dcs - before.dcs, 2);
    DeleteObject(br);
    DeleteObject(font);
    DeleteDC(mem);
    ReleaseDC(0, dc);
    h = sys().Held();
    EXPECT_EQ(h.gdiObjects, before.gdiObjects);
    EXPECT_EQ(h.dcs, before.dcs);
}

TEST_F(GdiTest, RunningOutOfHandlesFailsWithZeroAndRecovers) {
    // A module that leaks one brush a tick runs the 16-bit handle space dry within the hour;
    // from then on creation fails with 0 instead of stopping the system.
    std::vector<HBRUSH> made;
    for (HBRUSH b; made.size() < 0x10000 && (b = CreateSolidBrush(RGB(1, 2, 3))) != 0;)
        made.push_back(b);
    ASSERT_LT(made.size(), 0x10000u);
    EXPECT_TRUE(HasDiag("handle"));
    EXPECT_EQ(CreateCompatibleDC(0), 0);
    EXPECT_EQ(GetDC(0), 0);
    EXPECT_EQ(CreatePen(PS_SOLID, 1, 0), 0);
    DeleteObject(made.back());
    made.pop_back();
    HDC mem = CreateCompatibleDC(0);
    EXPECT_NE(mem, 0);
    EXPECT_TRUE(DeleteDC(mem));
    for (HBRUSH b : made) DeleteObject(b);
    EXPECT_EQ(sys().Held().gdiObjects, 0);
    EXPECT_EQ(sys().Held().dcs, 0);
}

TEST_F(GdiTest, GetObjectDescribesBitmapsOnly) {
    HBITMAP bm = gdi().CreateBitmap32(150, 68, 0, 4);
    BITMAP b{};
    EXPECT_EQ(GetObject(bm, sizeof b, &b), static_cast<SHORT>(sizeof b));
    EXPECT_EQ(b.bmWidth, 150);
    EXPECT_EQ(b.bmHeight, 68);
    EXPECT_EQ(b.bmPlanes, 1);
    EXPECT_EQ(b.bmBitsPixel, 4);
    EXPECT_EQ(b.bmWidthBytes, 76);
    // A short buffer gets what fits.
    BITMAP part{};
    EXPECT_EQ(GetObject(bm, 4, &part), 4);
    EXPECT_EQ(part.bmWidth, 150);
    EXPECT_EQ(part.bmHeight, 0);
    EXPECT_EQ(GetObject((HGDIOBJ)0x7777, sizeof b, &b), 0);
    DeleteObject(bm);
    EXPECT_EQ(GetObject(bm, sizeof b, &b), 0);
}

}  // namespace
}  // namespace ztest
