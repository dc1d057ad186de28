// gdi_image_test.cpp — bitmaps from DIB images, icons from .ico images, damaged input, the
// system icons and cursors, and DrawIcon.
#include <fstream>
#include <iterator>

#include "core/bytes.h"
#include "gdi/gdi_internal.h"
#include "platform/gdi/gdi_test_util.h"

namespace ztest {
namespace {

// Builds bitmaps and icons from raw image bytes, then reads the results back pixel by pixel, from
// a bitmap's own surface or from the screen after a blit or an icon draw. The bytes come from
// fixture files through ReadFixture or are put together in place, and Colour16 recomputes the
// palette of the four-bit picture. The same fixtures, cut short or with one header field
// overwritten, must give handle 0. The system icons and the arrow cursor need no image bytes and
// are looked up by id. Tests that end by checking sys().Held() depend on their own cleanup having
// run first.
constexpr uint32_t kBlack = 0x000000;

// A file that cannot be opened records a failure but does not stop the test, because gtest's
// ASSERT forms need a function returning void. The caller then goes on with an empty vector.
std::vector<uint8_t> ReadFixture(const char* name) {
    std::ifstream in(std::string(ZANDREL_TESTDATA) + "/gdi/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The colours make_fixtures.py gives the sixteen palette entries.
uint32_t Colour16(int i) {
    // Red rises and green falls by 16 an entry while blue steps by 37 modulo 256, so entry 15 is
    // 240, 15, 555 % 256 = 43, or 0xF00F2B. The index must stay within 0 to 15: at 16 the green
    // term would be negative and spill into the other channels.
    return static_cast<uint32_t>(i * 16) << 16 | static_cast<uint32_t>(255 - i * 16) << 8 |
           static_cast<uint32_t>((i * 37) % 256);
}

TEST_F(GdiTest, FourBitDibLoadsToExactPaletteColours) {
    auto bytes = ReadFixture("pal4_5x3.bmp");
    HBITMAP bm = gdi().CreateBitmapFromDib(bytes.data(), bytes.size());
    ASSERT_NE(bm, 0);
    BITMAP b{};
    ASSERT_GT(GetObject(bm, sizeof b, &b), 0);
    EXPECT_EQ(b.bmWidth, 5);
    EXPECT_EQ(b.bmHeight, 3);
    EXPECT_EQ(b.bmBitsPixel, 4);
    const zp::Surface* s = gdi().BitmapSurface(bm);
    ASSERT_NE(s, nullptr);
    // Fifteen pixels use entries 0 to 14, so entry 15 appears nowhere in the picture and is
    // checked in the palette itself below.
    for (int y = 0; y < 3; ++y)  // the top row is the last one stored
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(s->Get(x, y), Colour16((y * 5 + x) % 16)) << x << "," << y;
    ASSERT_EQ(gdi().BitmapPalette(bm)->size(), 16u);
    EXPECT_EQ((*gdi().BitmapPalette(bm))[15], Colour16(15));
    DeleteObject(bm);
}

TEST_F(GdiTest, OneBitAndTrueColourDibsLoad) {
    auto mono = ReadFixture("mono_9x2.bmp");
    HBITMAP a = gdi().CreateBitmapFromDib(mono.data(), mono.size());
    ASSERT_NE(a, 0);
    // Nine one-bit pixels need a second byte in each row, so the last column shows that the loader
    // goes on past the first byte.
    EXPECT_TRUE(MatchesPicture(*gdi().BitmapSurface(a), 0, 0, {"YRYRYRYRY", "YYYYYYYYR"},
                               {{'R', 0xFF0000}, {'Y', 0xFFFF00}}));
    auto rgb = ReadFixture("rgb24_3x2.dib");
    HBITMAP c = gdi().CreateBitmapFromDib(rgb.data(), rgb.size());
    ASSERT_NE(c, 0);
    const zp::Surface* s = gdi().BitmapSurface(c);
    // Three 24-bit pixels fill 9 bytes and DIB rows are padded to 12. The second row starts with
    // the right colour only if those 3 bytes are skipped.
    EXPECT_EQ(s->Get(0, 0), 0x010203u);
    EXPECT_EQ(s->Get(2, 0), 0x070809u);
    EXPECT_EQ(s->Get(0, 1), 0x0A0B0Cu);
    EXPECT_EQ(s->Get(2, 1), 0x101112u);
    DeleteObject(a);
    DeleteObject(c);
}

TEST_F(GdiTest, EightBitDibLoadsAndRefusesAnIndexPastItsPalette) {
    // 3x2, three palette entries, rows stored bottom-up in 4-byte strides.
    std::vector<uint8_t> dib(40 + 3 * 4 + 2 * 4, 0);
    // The BITMAPINFOHEADER fields by offset: size, width, height, planes, bits per pixel and, at
    // 32, the number of colours used. The rest stays zero, which for the compression field means
    // uncompressed.
    zp::SetU32(dib.data(), 40);
    zp::SetU32(dib.data() + 4, 3);
    zp::SetU32(dib.data() + 8, 2);
    zp::SetU16(dib.data() + 12, 1);
    zp::SetU16(dib.data() + 14, 8);
    zp::SetU32(dib.data() + 32, 3);
    // Palette entries are stored blue, green, red, reserved, so 03 02 01 00 reads back as
    // 0x010203.
    const uint8_t palette[] = {0x03, 0x02, 0x01, 0, 0x06, 0x05, 0x04, 0, 0x09, 0x08, 0x07, 0};
    std::copy(std::begin(palette), std::end(palette), dib.begin() + 40);
    const uint8_t bits[] = {2, 1, 0, 0, 0, 1, 2, 0};  // bottom row, then top row
    std::copy(std::begin(bits), std::end(bits), dib.begin() + 52);
    HBITMAP bm = gdi().CreateBitmapFromDib(dib.data(), dib.size());
    ASSERT_NE(bm, 0);
    const zp::Surface* s = gdi().BitmapSurface(bm);
    const uint32_t want[2][3] = {{0x010203, 0x040506, 0x070809}, {0x070809, 0x040506, 0x010203}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(s->Get(x, y), want[y][x]) << x << "," << y;
    DeleteObject(bm);
    // The top row is stored second, at 52 + 4, so this is its middle pixel. With three entries the
    // valid indexes are 0 to 2.
    dib[52 + 5] = 3;  // one pixel names a fourth colour
    EXPECT_EQ(gdi().CreateBitmapFromDib(dib.data(), dib.size()), 0);
}

TEST_F(GdiTest, LoadedPictureBlitsOntoTheScreen) {
    auto bytes = ReadFixture("pal4_5x3.bmp");
    HBITMAP bm = gdi().CreateBitmapFromDib(bytes.data(), bytes.size());
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    // The previous bitmap is kept so that it can be selected back below: GDI does not delete a
    // bitmap that is still selected into a DC.
    HGDIOBJ old = SelectObject(mem, bm);
    ASSERT_NE(old, 0);
    BitBlt(screen, 1, 1, 5, 3, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(Px(1, 1), Colour16(0));
    // Source pixel (4, 2) has index 2 * 5 + 4 = 14 and lands at (1 + 4, 1 + 2), the far corner of
    // the blit.
    EXPECT_EQ(Px(5, 3), Colour16(14));
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    DeleteObject(bm);
}

TEST_F(GdiTest, EveryTruncationOfAnImageIsRefused) {
    for (const char* name : {"pal4_5x3.bmp", "mono_9x2.bmp", "rgb24_3x2.dib"}) {
        auto bytes = ReadFixture(name);
        // Starts at no bytes at all and stops one short of the full length, so a loader that
        // overlooks even the last missing byte fails here.
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(),
                                     bytes.begin() + n);  // exact size: ASan sees overreads
            ASSERT_EQ(gdi().CreateBitmapFromDib(cut.data(), cut.size()), 0)
                << name << " cut to " << n;
        }
    }
    auto icon = ReadFixture("square.ico");
    for (size_t n = 0; n < icon.size(); ++n) {
        std::vector<uint8_t> cut(icon.begin(), icon.begin() + n);
        ASSERT_EQ(gdi().CreateIconFromImage(cut.data(), cut.size()), 0) << "icon cut to " << n;
    }
    EXPECT_TRUE(HasDiag("refused"));
    // Counts what the refusals above left behind: a bitmap half built and then dropped without
    // being freed would show.
    EXPECT_EQ(sys().Held().gdiObjects, 0);
}

TEST_F(GdiTest, DamagedDibHeadersAreRefused) {
    const auto good = ReadFixture("pal4_5x3.bmp");
    constexpr size_t H = 14;  // the info header follows the file header
    // A case overwrites 2 or 4 bytes at an offset from the start of the file. The values are
    // matched to this picture: a width of 40 needs 20 bytes a row where the file has 4, and a
    // palette of 2 is too short for pixels that go up to index 14.
    struct Case {
        const char* what;
        size_t at;
        int bytes;
        uint32_t value;
    } cases[] = {
        {"header size", H + 0, 4, 7},
        {"zero width", H + 4, 4, 0},
        {"huge width", H + 4, 4, 5000},
        {"negative width", H + 4, 4, 0xFFFFFFFB},
        {"huge height", H + 8, 4, 100000},
        {"most negative height", H + 8, 4, 0x80000000},
        {"two planes", H + 12, 2, 2},
        {"five bits per pixel", H + 14, 2, 5},
        {"compressed", H + 16, 4, 2},
        {"palette past the depth", H + 32, 4, 17},
        {"pixels past a short palette", H + 32, 4, 2},
        {"bits offset past the end", 10, 4, 4000},
        {"width past the bits", H + 4, 4, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so that a refusal can be put down to one damaged field.
        auto b = good;
        if (c.bytes == 4)
            zp::SetU32(b.data() + c.at, c.value);
        else
            zp::SetU16(b.data() + c.at, static_cast<uint16_t>(c.value));
        EXPECT_EQ(gdi().CreateBitmapFromDib(b.data(), b.size()), 0);
    }
    EXPECT_EQ(gdi().CreateBitmapFromDib(nullptr, 100), 0);
    // A top-down image (negative height) is fine.
    auto b = good;
    // The stored bytes are unchanged but now read from the top down, so the old top-left pixel,
    // stored in the last row, moves to (0, 2).
    zp::SetU32(b.data() + H + 8, static_cast<uint32_t>(-3));
    HBITMAP td = gdi().CreateBitmapFromDib(b.data(), b.size());
    ASSERT_NE(td, 0);
    EXPECT_EQ(gdi().BitmapSurface(td)->Get(0, 2), Colour16(0));
    DeleteObject(td);
}

TEST_F(GdiTest, IconFilePicksThe32By32EntryAndDrawsWithItsMask) {
    auto bytes = ReadFixture("square.ico");
    HICON icon = gdi().CreateIconFromImage(bytes.data(), bytes.size());
    ASSERT_NE(icon, 0);
    HDC screen = GetDC(0);
    RECT all{0, 0, 64, 48};
    // The icon's square is red, so a green ground tells pixels the mask leaves alone from drawn
    // ones.
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(screen, &all, green);
    ASSERT_TRUE(DrawIcon(screen, 10, 5, icon));
    // The square covers 8 to 23 in both directions. The probes take two opposite corners and the
    // pixels just outside them, which catches a mask shifted by one.
    EXPECT_EQ(Px(10 + 8, 5 + 8), 0xFF0000u);  // opaque square
    EXPECT_EQ(Px(10 + 23, 5 + 23), 0xFF0000u);
    EXPECT_EQ(Px(10 + 7, 5 + 8), 0x00FF00u);  // transparent around it
    EXPECT_EQ(Px(10 + 24, 5 + 23), 0x00FF00u);
    EXPECT_EQ(Px(10, 5), 0x00FF00u);
    EXPECT_FALSE(DrawIcon(screen, 0, 0, (HICON)0x7777));
    DeleteObject(green);
    ReleaseDC(0, screen);
    EXPECT_TRUE(sys().Held().Empty()) << sys().Held().Describe();  // icons are not leaks
}

TEST_F(GdiTest, SystemIconsAreSharedAndLookTheirPart) {
    HICON hand = gdi().SystemIcon(32513);
    ASSERT_NE(hand, 0);
    // Asking again gives the same handle, not a second icon.
    EXPECT_EQ(gdi().SystemIcon(32513), hand);
    for (WORD id : {32512, 32514, 32515, 32516}) EXPECT_NE(gdi().SystemIcon(id), 0) << id;
    EXPECT_EQ(gdi().SystemIcon(1), 0);
    HDC screen = GetDC(0);
    HICON bang = gdi().SystemIcon(32515);
    DrawIcon(screen, 32, 0, bang);
    EXPECT_EQ(Px(32 + 8, 16), 0xFFFF00u);   // yellow
    EXPECT_EQ(Px(32 + 15, 10), 0x000000u);  // the mark
    ReleaseDC(0, screen);
}

// The stop icon (IDI_HAND, MB_ICONSTOP) is the period's stop sign: a red octagon with a
// black rim and a white ring, "STOP" across it in white.
TEST_F(GdiTest, StopIconIsARedOctagonalStopSign) {
    constexpr uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kWhite = 0xFFFFFF;
    // Green is not among the icon's colours, so whatever is no longer green was drawn.
    zp::Surface s(32, 32, kGreen);
    ASSERT_TRUE(gdi().DrawIconOnSurface(s, 0, 0, gdi().SystemIcon(32513)));
    auto shown = [&](int x, int y) { return s.Get(x, y) != kGreen; };
    // Eight straight edges: the outline looks the same turned by a quarter and mirrored
    // across a diagonal, and each side runs straight along the icon's edge for 14 pixels
    // (a disc would touch the edge in a few).
    int top = 0, left = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // These two checks are enough for the quarter turn as well: (x, y) matches (31 - x,
            // y), which matches (y, 31 - x).
            ASSERT_EQ(shown(x, y), shown(31 - x, y)) << x << "," << y;
            ASSERT_EQ(shown(x, y), shown(y, x)) << x << "," << y;
        }
    for (int i = 0; i < 32; ++i) {
        top += shown(i, 0);
        left += shown(0, i);
    }
    // A single run of 14, centred by the mirror check, covers columns 9 to 22. The slanted edge
    // then follows x + y = 9, which leaves (4, 4) outside and (5, 5) inside.
    EXPECT_EQ(top, 14);
    EXPECT_EQ(left, 14);
    EXPECT_FALSE(shown(4, 4)) << "the corners are cut";
    EXPECT_TRUE(shown(5, 5)) << "along a slanted edge";
    // The rim, the ring and the face, along the middle of the top edge and of the sign.
    EXPECT_EQ(s.Get(15, 0), kBlack);
    EXPECT_EQ(s.Get(15, 1), kWhite);
    EXPECT_EQ(s.Get(15, 5), kRed);
    EXPECT_EQ(s.Get(2, 2 + 6), kBlack) << "the rim follows the slanted edge";
    size_t red = 0, white = 0, other = 0, lettering = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t c = s.Get(x, y);
            red += c == kRed;
            white += c == kWhite;
            other += c != kRed && c != kWhite && c != kBlack && c != kGreen;
            // Rows 10 to 21 lie where the sides are vertical, and four columns are left out at
            // each side to keep the rim and ring from counting as letters.
            lettering += c == kWhite && y >= 10 && y <= 21 && x >= 4 && x <= 27;
        }
    EXPECT_EQ(other, 0u) << "red, white and black only";
    EXPECT_GT(red, 2 * white) << "mostly red";
    EXPECT_GE(lettering, 40u) << "white letters across the middle";
}

TEST_F(GdiTest, ArrowCursorHasItsHotSpotAtTheTip) {
    HCURSOR arrow = gdi().SystemCursor(32512);
    ASSERT_NE(arrow, 0);
    EXPECT_EQ(gdi().SystemCursor(32512), arrow);
    // Starts away from the expected answer, so the zeros below must have been written by the call.
    POINT hot{5, 5};
    ASSERT_TRUE(gdi().CursorHotSpot(arrow, &hot));
    EXPECT_EQ(hot.x, 0);
    EXPECT_EQ(hot.y, 0);
    zp::Surface frame(20, 20, 0x00FF00);
    uint64_t version = gdi().Screen().Version();
    ASSERT_TRUE(gdi().DrawIconOnSurface(frame, 2, 2, arrow));
    EXPECT_EQ(frame.Get(2, 2), kBlack);            // the tip's outline
    EXPECT_EQ(frame.Get(3, 4), 0xFFFFFFu);         // white inside
    EXPECT_EQ(frame.Get(12, 4), 0x00FF00u);        // untouched beside it
    EXPECT_EQ(gdi().Screen().Version(), version);  // the screen is not touched
}

}  // namespace
}  // namespace ztest
