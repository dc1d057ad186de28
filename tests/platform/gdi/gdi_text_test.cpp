// gdi_text_test.cpp — fonts, metrics, TextOut and DrawText.
#include <cstring>

#include "gdi/gdi_internal.h"
#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

class GdiText : public GdiTest {
protected:
    void Configure(zp::Config& c) override {
        c.screenWidth = 200;
        c.screenHeight = 60;
    }
    HFONT DialogFont(int weight = FW_NORMAL) {
        return CreateFont(-11, 0, 0, 0, static_cast<SHORT>(weight), 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                          VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    }
    int Width(HDC dc, const char* s) {
        return LOWORD(GetTextExtent(dc, s, static_cast<SHORT>(std::strlen(s))));
    }
    // The bounding box of pixels of colour rgb in [0,w)×[0,h); empty (r <= l) when none.
    RECT Ink(uint32_t rgb, int w = 200, int h = 60) {
        RECT r{SHRT_MAX, SHRT_MAX, SHRT_MIN, SHRT_MIN};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Px(x, y) == rgb) {
                    r.left = std::min<SHORT>(r.left, x), r.top = std::min<SHORT>(r.top, y);
                    r.right = std::max<SHORT>(r.right, x + 1),
                    r.bottom = std::max<SHORT>(r.bottom, y + 1);
                }
        return r;
    }
};

TEST_F(GdiText, DialogFontHasTheEightPointBaseUnits) {
    HDC dc = GetDC(0);
    HFONT font = DialogFont();
    ASSERT_NE(font, 0);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 14);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 11);
    EXPECT_GE(tm.tmAveCharWidth, 5);
    EXPECT_LE(tm.tmAveCharWidth, 7);
    // The average width is the 52 letters' width over 52, rounded.
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    EXPECT_EQ(tm.tmAveCharWidth, (Width(dc, letters) + 26) / 52);
    EXPECT_EQ(HIWORD(GetTextExtent(dc, "x", 1)), tm.tmHeight);
    int bx = 0, by = 0;
    ASSERT_TRUE(gdi().DialogBaseUnits(font, &bx, &by));
    EXPECT_EQ(bx, tm.tmAveCharWidth);
    EXPECT_EQ(by, tm.tmHeight);
    EXPECT_FALSE(gdi().DialogBaseUnits((HFONT)0x7777, &bx, &by));
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(0, dc);
}

TEST_F(GdiText, FontSizesWeightsAndTheSystemFont) {
    ASSERT_TRUE(gdi().HasFontFiles());
    HDC dc = GetDC(0);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);  // the system font of a fresh DC
    EXPECT_EQ(tm.tmHeight, 16);
    HFONT regular = DialogFont(), bold = DialogFont(FW_BOLD);
    // A positive height asks for the cell height.
    HFONT cell = CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    SelectObject(dc, regular);
    int wr = Width(dc, "Password protected");
    SelectObject(dc, bold);
    int wb = Width(dc, "Password protected");
    EXPECT_GT(wb, wr);
    SelectObject(dc, cell);
    GetTextMetrics(dc, &tm);
    EXPECT_LE(tm.tmHeight, 20);
    EXPECT_GE(tm.tmHeight, 18);
    EXPECT_EQ(Width(dc, ""), 0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (HFONT f : {regular, bold, cell}) EXPECT_TRUE(DeleteObject(f));
    ReleaseDC(0, dc);
}

// Every size a font asks for is served from the baked sizes: within them exactly, beyond
// them by the nearest one; a positive height never gets a cell taller than asked for.
TEST_F(GdiText, SizesBeyondTheBakedOnesTakeTheNearestAndCellsStillFit) {
    HDC dc = GetDC(0);
    auto metrics = [&](SHORT height, SHORT weight, const char* face) {
        HFONT f = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        int w = Width(dc, "Mg");
        SelectObject(dc, old);
        DeleteObject(f);
        return std::pair<TEXTMETRIC, int>(tm, w);
    };
    for (const char* face : {"Helv", "Courier"})
        for (SHORT weight : {FW_NORMAL, FW_BOLD}) {
            SCOPED_TRACE(std::string(face) + (weight == FW_BOLD ? " bold" : ""));
            // The em a font is served at: its cell less the internal leading.
            auto em = [&](SHORT height) {
                TEXTMETRIC tm = metrics(height, weight, face).first;
                return tm.tmHeight - tm.tmInternalLeading;
            };
            // Within the baked sizes each em is its own.
            for (SHORT e = 6; e <= 32; ++e) EXPECT_EQ(em(static_cast<SHORT>(-e)), e);
            // Far beyond the largest baked size: the largest; far below the smallest: the
            // smallest. Between two baked sizes: the nearer one, the smaller one on a tie.
            EXPECT_EQ(em(-300), 48);
            EXPECT_EQ(metrics(-300, weight, face).second, metrics(-48, weight, face).second);
            EXPECT_EQ(em(-1), 6);
            EXPECT_EQ(em(-33), 32);
            EXPECT_EQ(em(-34), 32);
            EXPECT_EQ(em(-35), 36);
            // A cell height asked for is never exceeded once it holds the smallest cell.
            int smallest = metrics(-6, weight, face).first.tmHeight;
            for (SHORT cell = static_cast<SHORT>(smallest); cell <= 120; ++cell)
                EXPECT_LE(metrics(cell, weight, face).first.tmHeight, cell) << cell;
        }
    ReleaseDC(0, dc);
}

TEST_F(GdiText, TextOutOpaqueFillsTheCellAndTransparentDoesNot) {
    HDC dc = GetDC(0);
    HFONT font = DialogFont();
    SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    ASSERT_TRUE(TextOut(dc, 10, 5, "Speed", 5));
    DWORD ext = GetTextExtent(dc, "Speed", 5);
    RECT bk = Ink(kBlue), ink = Ink(kRed);
    // The background covers exactly the text's cell; the ink lies inside it.
    EXPECT_EQ(bk.left, 10);
    EXPECT_EQ(bk.top, 5);
    EXPECT_EQ(bk.right, 10 + LOWORD(ext));
    EXPECT_EQ(bk.bottom, 5 + HIWORD(ext));
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + LOWORD(ext));
    EXPECT_GT(ink.bottom - ink.top, 5);  // capitals are more than five rows tall
    gdi().FillScreen(kBlack);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 10, 5, "Speed", 5);
    EXPECT_LT(Ink(kBlue).right, Ink(kBlue).left);  // no background at all
    EXPECT_GT(Ink(kRed).right, Ink(kRed).left);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    ReleaseDC(0, dc);
}

TEST_F(GdiText, TextOutIsClipped) {
    HDC dc = WindowDc(0x4000, POINT{20, 10}, RECT{20, 10, 40, 30});
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOut(dc, -5, 0, "WWWWWWWWWW", 10));
    RECT ink = Ink(kWhite);
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 40);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 30);
    EXPECT_GT(ink.right, ink.left);
    ReleaseDC(0x4000, dc);
}

TEST_F(GdiText, DrawTextCalcRectMeasuresLines) {
    HDC dc = GetDC(0);
    HFONT font = DialogFont();
    SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    RECT r{5, 5, 150, 5};
    EXPECT_EQ(DrawText(dc, "Set Password...", -1, &r, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(r.right - r.left, Width(dc, "Set Password..."));
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    // Mnemonic marks take no room; "&&" is one ampersand.
    RECT m{0, 0, 150, 0};
    DrawText(dc, "A&&B &Cancel", -1, &m, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(m.right, Width(dc, "A&B Cancel"));
    RECT np{0, 0, 150, 0};
    DrawText(dc, "&Cancel", -1, &np, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(np.right, Width(dc, "&Cancel"));
    // Line breaks and word wrapping.
    RECT two{0, 0, 150, 0};
    EXPECT_EQ(DrawText(dc, "first\nsecond", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_EQ(two.right, Width(dc, "second"));
    RECT narrow{0, 0, static_cast<SHORT>(Width(dc, "Enter old ")), 0};
    EXPECT_EQ(DrawText(dc, "Enter old password", -1, &narrow, DT_WORDBREAK | DT_CALCRECT),
              2 * tm.tmHeight);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    ReleaseDC(0, dc);
}

TEST_F(GdiText, DrawTextAlignsAndUnderlinesMnemonics) {
    HDC dc = GetDC(0);
    HFONT font = DialogFont();
    SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    RECT box{0, 0, 200, 60};
    DrawText(dc, "OK", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    RECT ink = Ink(kWhite);
    int w = Width(dc, "OK");
    EXPECT_GE(ink.left, (200 - w) / 2);
    EXPECT_LE(ink.right, (200 - w) / 2 + w);
    EXPECT_GE(ink.top, (60 - tm.tmHeight) / 2);
    EXPECT_LE(ink.bottom, (60 - tm.tmHeight) / 2 + tm.tmHeight);
    gdi().FillScreen(kBlack);
    DrawText(dc, "OK", -1, &box, DT_SINGLELINE | DT_RIGHT);
    EXPECT_LE(Ink(kWhite).right, 200);
    EXPECT_GE(Ink(kWhite).left, 200 - w);
    EXPECT_LE(Ink(kWhite).bottom, tm.tmHeight);
    // "&Sound" underlines the S on the row below the baseline, and only under the S.
    gdi().FillScreen(kBlack);
    DrawText(dc, "&Sound", -1, &box, DT_SINGLELINE);
    int row = tm.tmAscent + 1, sw = Width(dc, "S");
    for (int x = 0; x < sw; ++x) EXPECT_EQ(Px(x, row), kWhite) << x;
    int rest = 0;
    for (int x = sw; x < Width(dc, "Sound"); ++x) rest += Px(x, row) == kWhite;
    EXPECT_EQ(rest, 0);
    gdi().FillScreen(kBlack);
    DrawText(dc, "&&Sound", -1, &box, DT_SINGLELINE);
    for (int x = 0; x < Width(dc, "&Sound"); ++x) EXPECT_EQ(Px(x, row), kBlack) << x;
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    ReleaseDC(0, dc);
}

TEST_F(GdiText, DrawTextClipsToItsRectangleUnlessNoClip) {
    HDC dc = GetDC(0);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    RECT r{10, 10, 20, 40};
    DrawText(dc, "WWWWWWWW", -1, &r, DT_SINGLELINE);
    RECT ink = Ink(kWhite);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 20);
    gdi().FillScreen(kBlack);
    DrawText(dc, "WWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(Ink(kWhite).right, 20);
    ReleaseDC(0, dc);
}

}  // namespace
}  // namespace ztest

namespace ztest {
namespace {

TEST(GdiFonts, WithoutBakedFacesTextIsDrawnAsBoxes) {
    const zp::BakedFontSet nothingBaked{};
    zp::FontLibrary lib(nothingBaked);
    EXPECT_FALSE(lib.HasFiles());
    zp::FontSpec spec;
    spec.emPixels = 11;
    zp::FontFace& f = lib.Face(spec);
    EXPECT_EQ(f.baked, nullptr);
    EXPECT_GT(f.height, 11);
    EXPECT_GT(f.aveCharWidth, 0);
    zp::Surface s(40, 20, 0);
    {
        zp::Canvas c(s, nullptr, 0, 0, {RECT{0, 0, 40, 20}});
        zp::RasterText(c, lib, f, nullptr, 2, 2, "A B", 0xFFFFFF, {});
    }
    const zp::Glyph& a = lib.GlyphFor(f, 'A');
    int baseline = 2 + f.ascent;
    // A hollow box for 'A', nothing for the blank.
    EXPECT_EQ(s.Get(2, baseline - 1), 0xFFFFFFu);
    EXPECT_EQ(s.Get(2 + a.width - 1, baseline - a.height), 0xFFFFFFu);
    EXPECT_EQ(s.Get(3, baseline - 2), 0u);
    int blank = 2 + a.advance;
    for (int x = blank; x < blank + lib.GlyphFor(f, ' ').advance; ++x)
        for (int y = 0; y < 20; ++y) EXPECT_EQ(s.Get(x, y), 0u) << x << "," << y;
    EXPECT_EQ(zp::TextWidth(lib, f, "A B"), 2 * a.advance + lib.GlyphFor(f, ' ').advance);
}

}  // namespace
}  // namespace ztest
