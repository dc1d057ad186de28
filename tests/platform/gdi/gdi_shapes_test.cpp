// gdi_shapes_test.cpp — mapping modes, lines and polygons, with the spin-arrow drawing as the
// reference case (a 15 by 15 logical space mapped onto the client area).
#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

// Draws lines and polygons through the GDI calls and checks the device pixels they leave, along
// with the mapping from logical to device coordinates and the values the setters return. The arrow
// tests share the GdiShapes helpers: WhiteClient prepares a window's DC, and DrawArrows sets up a
// 15 by 15 logical space on it before drawing. The other tests use the screen DC and count on it
// starting black with default settings. Pens they select are swapped out again before the DC is
// released.
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// Holds the steps common to the arrow tests. WhiteClient leaves the DC open, so its caller must
// release it with the same window handle, 0x4000.
class GdiShapes : public GdiTest {
protected:
    // A white client area of w×h at the top-left corner of the screen.
    HDC WhiteClient(int w, int h) {
        // The casts are there because rectangle fields are 16-bit here, so w and h must not go
        // beyond 32767.
        HDC dc =
            WindowDc(0x4000, POINT{0, 0}, RECT{0, 0, static_cast<SHORT>(w), static_cast<SHORT>(h)});
        RECT r{0, 0, static_cast<SHORT>(w), static_cast<SHORT>(h)};
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        return dc;
    }
    // The arrow control's drawing: divider with the default pen, two filled triangles.
    void DrawArrows(HDC dc, int w, int h) {
        HBRUSH old = (HBRUSH)SelectObject(dc, GetStockObject(BLACK_BRUSH));
        // The mode has to change before the extents are set, since extents given in MM_TEXT do not
        // take effect. The expected old mode also means this helper needs a DC whose mapping is
        // still the default, so it can run once per DC.
        EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
        SetViewportOrg(dc, 0, 0);
        SetViewportExt(dc, static_cast<SHORT>(w), static_cast<SHORT>(h));
        SetWindowOrg(dc, 0, 0);
        SetWindowExt(dc, 15, 15);
        MoveTo(dc, 0, 7);
        // LineTo leaves out its end point, so ending at 15 rather than 14 is what fills the last
        // logical column.
        LineTo(dc, 15, 7);
        static const POINT up[] = {{7, 1}, {3, 5}, {11, 5}};
        static const POINT down[] = {{7, 13}, {3, 9}, {11, 9}};
        EXPECT_TRUE(Polygon(dc, up, 3));
        EXPECT_TRUE(Polygon(dc, down, 3));
        SelectObject(dc, old);
    }
};

TEST_F(GdiShapes, ArrowAt15By15IsPixelExact) {
    // At this size one logical unit is one pixel, so the picture shows the drawing's own
    // coordinates: a base from 3 to 11 is 9 pixels wide with both ends inked.
    HDC dc = WhiteClient(15, 15);
    DrawArrows(dc, 15, 15);
    // clang-format off
    EXPECT_TRUE(MatchesPicture(gdi().Screen().surface(), 0, 0,
                               {"...............",
                                ".......X.......",
                                "......XXX......",
                                ".....XXXXX.....",
                                "....XXXXXXX....",
                                "...XXXXXXXXX...",
                                "...............",
                                "XXXXXXXXXXXXXXX",
                                "...............",
                                "...XXXXXXXXX...",
                                "....XXXXXXX....",
                                ".....XXXXX.....",
                                "......XXX......",
                                ".......X.......",
                                "..............."},
                               {{'.', kWhite}, {'X', kBlack}}));
    // clang-format on
    ReleaseDC(0x4000, dc);
}

TEST_F(GdiShapes, ArrowAt30By45ScalesEveryCoordinate) {
    HDC dc = WhiteClient(30, 45);
    DrawArrows(dc, 30, 45);
    struct Probe {
        int x, y;
        bool ink;
    } probes[] = {
        {0, 21, true},   {29, 21, true},  {0, 20, false}, {0, 22, false},   // divider 7 * 3
        {14, 3, true},   {13, 3, false},  {15, 3, false}, {14, 2, false},   // apex (7,1)
        {6, 15, true},   {22, 15, true},  {5, 15, false}, {23, 15, false},  // base at y 5 * 3
        {10, 9, true},   {18, 9, true},   {9, 9, false},  {19, 9, false},   // halfway up
        {14, 39, true},  {14, 40, false}, {6, 27, true},  {22, 27, true},   // the down arrow
        {14, 16, false}, {14, 26, false},
    };
    // Horizontal coordinates double and vertical ones triple. The apex (7, 1) goes to (14, 3) and
    // the base to y 15 from 6 to 22, so at y 9, halfway, the edges stand at 10 and 18.
    for (const Probe& p : probes)
        EXPECT_EQ(Px(p.x, p.y), p.ink ? kBlack : kWhite) << p.x << "," << p.y;
    ReleaseDC(0x4000, dc);
}

TEST_F(GdiShapes, MappingRoundsHalfAwayFromZero) {
    HDC dc = GetDC(0);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 2, 2);
    SetViewportExt(dc, 1, 1);
    // The halves and signs are picked to rule out other roundings: truncation would turn 1.5 into
    // 1, half to even would turn 2.5 into 2, and adding a half and flooring would turn -1.5 into
    // -1.
    POINT pts[] = {{1, 3}, {-1, -3}, {2, 5}, {0, -5}};
    ASSERT_TRUE(LPtoDP(dc, pts, 4));
    EXPECT_EQ(pts[0].x, 1);  // 0.5
    EXPECT_EQ(pts[0].y, 2);  // 1.5
    EXPECT_EQ(pts[1].x, -1);
    EXPECT_EQ(pts[1].y, -2);
    EXPECT_EQ(pts[2].x, 1);
    EXPECT_EQ(pts[2].y, 3);   // 2.5
    EXPECT_EQ(pts[3].y, -3);  // -2.5
    // Origins: D = (L - windowOrg) * vpExt / winExt + vpOrg.
    SetWindowExt(dc, 3, 3);
    SetViewportExt(dc, 2, 2);
    SetWindowOrg(dc, 3, 0);
    SetViewportOrg(dc, 10, 20);
    // With the window origin at 3 the x offsets are 1 and 2, and both scale to a value that rounds
    // to 1, so two logical points share device x 11.
    POINT q[] = {{4, 1}, {5, 2}};
    LPtoDP(dc, q, 2);
    EXPECT_EQ(q[0].x, 11);  // 1 * 2/3 = 0.67
    EXPECT_EQ(q[0].y, 21);
    EXPECT_EQ(q[1].x, 11);  // 2 * 2/3 = 1.33
    EXPECT_EQ(q[1].y, 21);
    ReleaseDC(0, dc);
}

TEST_F(GdiShapes, SettersReturnThePreviousValuesAndTextModeIgnoresExtents) {
    HDC dc = GetDC(0);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    // In MM_TEXT the extents are ignored; the origins still apply.
    EXPECT_EQ(SetWindowExt(dc, 15, 15), static_cast<DWORD>(MAKELONG(1, 1)));
    EXPECT_EQ(SetViewportExt(dc, 30, 45), static_cast<DWORD>(MAKELONG(1, 1)));
    // Results pack x in the low word and y in the high word. With the origin at (2, 3), the point
    // (5, 5) below maps to (3, 2).
    EXPECT_EQ(SetWindowOrg(dc, 2, 3), static_cast<DWORD>(MAKELONG(0, 0)));
    POINT p{5, 5};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(SetWindowOrg(dc, 0, 0), static_cast<DWORD>(MAKELONG(2, 3)));
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    EXPECT_EQ(SetViewportOrg(dc, -4, 7), static_cast<DWORD>(MAKELONG(0, 0)));
    EXPECT_EQ(SetViewportOrg(dc, 0, 0), static_cast<DWORD>(MAKELONG(-4, 7)));
    // Still (1, 1) although 15 by 15 was given earlier: the extents set in MM_TEXT did not stay.
    EXPECT_EQ(SetWindowExt(dc, 15, 15), static_cast<DWORD>(MAKELONG(1, 1)));
    EXPECT_EQ(SetWindowExt(dc, 0, 15), 0u);  // a zero extent is refused
    EXPECT_EQ(SetMapMode(dc, 99), 0);
    // The old mode returned here also shows that the refused mode 99 left the current one in
    // place.
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_ANISOTROPIC);
    // The first call of each of these setters reveals the default of a fresh DC: alternate
    // filling, opaque background, black text on white.
    EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(255, 255, 255));
    ReleaseDC(0, dc);
}

TEST_F(GdiShapes, LineToLeavesOutItsEndPointAndMovesThePosition) {
    HDC dc = GetDC(0);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    EXPECT_EQ(MoveTo(dc, 2, 2), static_cast<DWORD>(MAKELONG(0, 0)));
    // Inks columns 2 to 5 only. The corner pixel (6, 2) comes from the next line, which starts
    // there, so joined lines leave no gap and draw no pixel twice.
    EXPECT_TRUE(LineTo(dc, 6, 2));
    EXPECT_TRUE(LineTo(dc, 6, 5));
    MoveTo(dc, 10, 0);
    LineTo(dc, 13, 3);
    // clang-format off
    EXPECT_TRUE(MatchesPicture(gdi().Screen().surface(), 0, 0,
                               {"..........W...",
                                "...........W..",
                                "..WWWWW.....W.",
                                "......W.......",
                                "......W.......",
                                ".............."},
                               {{'.', kBlack}, {'W', kWhite}}));
    // clang-format on
    EXPECT_EQ(MoveTo(dc, 0, 0), static_cast<DWORD>(MAKELONG(13, 3)));
    // The null pen draws nothing but still moves.
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Would pass through (0, 10) if it were drawn, which is the pixel probed next.
    LineTo(dc, 0, 40);
    EXPECT_EQ(Px(0, 10), kBlack);
    EXPECT_EQ(MoveTo(dc, 0, 0), static_cast<DWORD>(MAKELONG(0, 40)));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    ReleaseDC(0, dc);
}

TEST_F(GdiShapes, ScaledLineRunningFarOffTheScreenIsDrawnAndCut) {
    // One logical unit is 32767 pixels: the line's end lies a billion pixels away, beyond
    // what 32-bit steps can hold; what shows is the screen's part of it.
    HDC dc = GetDC(0);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1, 1);
    SetViewportExt(dc, 32767, 32767);
    // Moves the start just off the left side: (-32768 + 32767) * 32767 = -32767.
    SetWindowOrg(dc, -32767, 0);
    MoveTo(dc, -32768, 0);  // device (-32767, 0)
    // The end maps to (32767 + 32767) * 32767 = 2147352578. That barely fits a signed 32-bit
    // integer, and doubling it, as Bresenham stepping does, would overflow.
    EXPECT_TRUE(LineTo(dc, 32767, 0));
    for (int x = 0; x < 64; ++x) ASSERT_EQ(Px(x, 0), kWhite) << x;
    EXPECT_EQ(Px(0, 1), kBlack);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    ReleaseDC(0, dc);
}

TEST_F(GdiShapes, PenWidthIsInLogicalUnitsExceptZero) {
    HDC dc = GetDC(0);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1, 1);
    // One logical unit is three pixels, so the pen of width 1 grows to three while the pen of
    // width 0 stays at one.
    SetViewportExt(dc, 3, 3);
    HPEN one = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN zero = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, one);
    MoveTo(dc, 1, 1);
    LineTo(dc, 5, 1);  // device row 3, three pixels thick: rows 2..4
    SelectObject(dc, zero);
    MoveTo(dc, 1, 4);
    LineTo(dc, 5, 4);  // device row 12, one pixel
    // Both lines run from device x 3 up to 15, so column 6 crosses them well away from their ends,
    // where the shape of a thick pen's tip could matter.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(Px(6, y), (y >= 2 && y <= 4) || y == 12 ? kWhite : kBlack) << y;
    // Takes the test's pens out of the DC first, because a selected pen must not be deleted.
    SelectObject(dc, old);
    DeleteObject(one);
    DeleteObject(zero);
    ReleaseDC(0, dc);
}

TEST_F(GdiShapes, PolygonFillModesDifferOnAStar) {
    // The points are listed so that the edges cross one another. The outline goes twice round the
    // centre in the same direction, which is what the two fill modes judge differently.
    static const POINT star[] = {{10, 0}, {16, 18}, {1, 7}, {19, 7}, {4, 18}};
    HDC dc = GetDC(0);
    // Without an outline, the probes see the fill alone.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(Polygon(dc, star, 5));
    EXPECT_EQ(Px(10, 10), kBlack);  // the centre is crossed twice: outside for ALTERNATE
    EXPECT_EQ(Px(10, 3), kWhite);   // a point of the star
    // Wipes the first star. Otherwise (10, 3) would still be white and pass even if the second
    // polygon drew nothing.
    gdi().FillScreen(kBlack);
    SetPolyFillMode(dc, WINDING);
    EXPECT_TRUE(Polygon(dc, star, 5));
    EXPECT_EQ(Px(10, 10), kWhite);
    EXPECT_EQ(Px(10, 3), kWhite);
    EXPECT_EQ(Px(10, 17), kBlack);  // between the two lower points
    // A single point encloses nothing and is refused.
    EXPECT_FALSE(Polygon(dc, star, 1));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    ReleaseDC(0, dc);
}

TEST_F(GdiShapes, PolygonOutlineClosesTheFigure) {
    // The first point is not repeated at the end, so the edge back to (2, 2) has to come from
    // Polygon itself.
    static const POINT tri[] = {{2, 2}, {8, 2}, {2, 8}};
    HDC dc = GetDC(0);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(Polygon(dc, tri, 3));
    EXPECT_EQ(Px(2, 2), kWhite);
    EXPECT_EQ(Px(8, 2), kWhite);
    EXPECT_EQ(Px(2, 8), kWhite);
    EXPECT_EQ(Px(2, 5), kWhite);  // the closing edge (2,8) -> (2,2)
    // The edge from (8, 2) to (2, 8) follows x + y = 10, so (5, 5) is its middle.
    EXPECT_EQ(Px(5, 5), kWhite);  // the diagonal
    EXPECT_EQ(Px(3, 3), kBlack);  // hollow inside
    SelectObject(dc, GetStockObject(BLACK_PEN));
    ReleaseDC(0, dc);
}

}  // namespace
}  // namespace ztest
