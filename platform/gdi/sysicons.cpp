// sysicons.cpp — the system's own icons and cursors, drawn by code at 32×32 in the look of
// the era: the application window, the octagonal stop sign, the question, the exclamation,
// the information sign; the arrow, the I-beam and the hourglass.
#include <cstring>

#include "gdi/gdi_internal.h"

namespace zp {

namespace {

constexpr int kSide = 32;
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kYellow = 0xFFFF00,
                   kNavy = 0x000080, kBlue = 0x0000FF, kGrey = 0xC0C0C0;

void Opaque(IconObject& ic, int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= kSide || y >= kSide) return;
    ic.image.Put(x, y, rgb);
    ic.mask[static_cast<size_t>(y) * kSide + x] = 0;
}

// A disc centred on the icon, radius r (in pixels, measured from pixel centres), with a
// one-pixel black rim.
void Disc(IconObject& ic, int r, uint32_t fill) {
    const double c = (kSide - 1) / 2.0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double d2 = (x - c) * (x - c) + (y - c) * (y - c);
            if (d2 <= r * r) Opaque(ic, x, y, d2 >= (r - 1.2) * (r - 1.2) ? kBlack : fill);
        }
}

// Draws an ASCII picture: 'X' in `ink`, '.' in `paper`, ' ' left alone, 'I' inverts the
// screen (mask kept, image white).
void Art(IconObject& ic, int x0, int y0, const char* const rows[], int n, uint32_t ink,
         uint32_t paper = kWhite) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; rows[j][i]; ++i) {
            char ch = rows[j][i];
            int x = x0 + i, y = y0 + j;
            if (ch == 'X')
                Opaque(ic, x, y, ink);
            else if (ch == '.')
                Opaque(ic, x, y, paper);
            else if (ch == 'I' && x >= 0 && y >= 0 && x < kSide && y < kSide)
                ic.image.Put(x, y, kWhite);
        }
}

// A stop sign: a regular octagon over the whole icon, its corners cut kCut pixels deep along
// each edge, with a black rim, a white ring inside it and a red face.
constexpr int kCut = 9;

// Whether a pixel lies inside the octagon moved in by k pixels from every edge (on the
// slanted edges by about k times the square root of two, in steps of whole pixels).
bool InOctagon(int x, int y, int k) {
    const int far = kSide - 1, cut = kCut + (3 * k + 1) / 2;
    return x >= k && y >= k && x <= far - k && y <= far - k && x + y >= cut &&
           (far - x) + y >= cut && x + (far - y) >= cut && (far - x) + (far - y) >= cut;
}

const char* const kStop[] = {
    " XXX  XXXXX  XXX  XXXX ", "X   X   X   X   X X   X", "X       X   X   X X   X",
    " XXX    X   X   X XXXX ", "    X   X   X   X X    ", "X   X   X   X   X X    ",
    " XXX    X    XXX  X    ",
};

std::unique_ptr<IconObject> Blank(Kind k) { return std::make_unique<IconObject>(k, kSide, kSide); }

const char* const kQuestion[] = {
    "  XXXXXX  ", " XXXXXXXX ", "XXX    XXX", "XXX    XXX", "       XXX",
    "      XXX ", "     XXX  ", "    XXX   ", "    XXX   ", "    XXX   ",
    "          ", "    XXX   ", "    XXX   ", "    XXX   ",
};
const char* const kBang[] = {
    "XXXX", "XXXX", "XXXX", "XXXX", "XXXX", " XX ", " XX ",
    " XX ", " XX ", "    ", "XXXX", "XXXX", "XXXX",
};
const char* const kInfo[] = {
    " XXX ", " XXX ", " XXX ", "     ", "XXXX ", " XXX ",
    " XXX ", " XXX ", " XXX ", " XXX ", " XXX ", "XXXXX",
};

}  // namespace

std::unique_ptr<IconObject> MakeSystemIcon(WORD id) {
    auto ic = Blank(Kind::Icon);
    switch (id) {
        case 32512: {  // IDI_APPLICATION: a window with a caption bar
            for (int y = 3; y < 29; ++y)
                for (int x = 1; x < 31; ++x) {
                    bool frame = x == 1 || x == 30 || y == 3 || y == 28 || y == 8;
                    Opaque(*ic, x, y, frame ? kBlack : (y < 8 ? kNavy : kWhite));
                }
            for (int y = 4; y < 8; ++y)
                for (int x = 2; x < 7; ++x) Opaque(*ic, x, y, x == 6 ? kBlack : kGrey);
            break;
        }
        case 32513: {  // IDI_HAND: the red octagonal stop sign, "STOP" across it in white
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    if (!InOctagon(x, y, 0)) continue;
                    uint32_t colour = kRed;
                    if (!InOctagon(x, y, 1))
                        colour = kBlack;
                    else if (!InOctagon(x, y, 2))
                        colour = kWhite;
                    Opaque(*ic, x, y, colour);
                }
            Art(*ic, 5, 12, kStop, 7, kWhite, kRed);
            break;
        }
        case 32514:  // IDI_QUESTION
            Disc(*ic, 15, kWhite);
            Art(*ic, 11, 9, kQuestion, 14, kNavy);
            break;
        case 32515:  // IDI_EXCLAMATION: a yellow disc with a black mark
            Disc(*ic, 15, kYellow);
            Art(*ic, 14, 9, kBang, 13, kBlack, kYellow);
            break;
        case 32516:  // IDI_ASTERISK: the information sign
            Disc(*ic, 15, kWhite);
            Art(*ic, 13, 10, kInfo, 12, kBlue);
            break;
        default:
            return nullptr;
    }
    return ic;
}

std::unique_ptr<IconObject> MakeSystemCursor(WORD id) {
    auto c = Blank(Kind::Cursor);
    switch (id) {
        case 32512: {  // IDC_ARROW
            static const char* const rows[] = {
                "X",           "XX",         "X.X",        "X..X",      "X...X",
                "X....X",      "X.....X",    "X......X",   "X.......X", "X........X",
                "X.....XXXXX", "X..X..X",    "X.X X..X",   "XX  X..X",  "X    X..X",
                "     X..X",   "      X..X", "      X..X", "       XX",
            };
            Art(*c, 0, 0, rows, 19, kBlack);
            c->hot = POINT{0, 0};
            break;
        }
        case 32513: {  // IDC_IBEAM: inverts what lies under it
            static const char* const rows[] = {
                "III III", "   I   ", "   I   ", "   I   ", "   I   ", "   I   ",
                "   I   ", "   I   ", "   I   ", "   I   ", "   I   ", "   I   ",
                "   I   ", "   I   ", "   I   ", "III III",
            };
            Art(*c, 13, 8, rows, 16, kBlack);
            c->hot = POINT{16, 16};
            break;
        }
        case 32514: {  // IDC_WAIT: the hourglass
            static const char* const rows[] = {
                "XXXXXXXXXXXXX", "XXXXXXXXXXXXX", " X.........X ", " X.........X ", "  X.......X  ",
                "   X.XXX.X   ", "    X.X.X    ", "     X.X     ", "    X...X    ", "   X..X..X   ",
                "  X..XXX..X  ", " X..XXXXX..X ", " X.XXXXXXX.X ", "XXXXXXXXXXXXX", "XXXXXXXXXXXXX",
            };
            Art(*c, 9, 8, rows, 15, kBlack);
            c->hot = POINT{15, 15};
            break;
        }
        default:
            return nullptr;
    }
    return c;
}

}  // namespace zp
