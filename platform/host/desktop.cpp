// desktop.cpp — drawing the default desktop, and showing a desktop on the screen.
#include "host/desktop.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/system.h"
#include "gdi/baked_fonts.h"
#include "gdi/gdi.h"
#include "media/pixel_grid.h"
#include "user/user.h"

namespace zp {

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0xC0C0C0, kDark = 0x808080,
                   kNavy = 0x000080, kYellow = 0xFFFF00, kRed = 0xFF0000, kBlue = 0x0000FF,
                   kGreen = 0x008000, kOlive = 0x808000;

// A clipped drawing surface over a pixel vector, with monochrome text. Only rows [top, bottom)
// are drawn: the desktop may be painted a band of rows at a time. Every drawing is made of
// Put and Fill, which note in rowChanges (when given, one entry a row) each row of the band
// where a drawing begins or ends: any other row is the same as the row above.
class Canvas {
public:
    // texts: when given, gets every text drawn, in order.
    Canvas(PixelView<uint32_t> grid, int top, int bottom, std::vector<std::string>* texts,
           uint8_t* rowChanges)
        : grid_(grid), top_(top), bottom_(bottom), texts_(texts), rowChanges_(rowChanges) {
        for (int k = 0; k < 2; ++k) {
            const BakedFace* f =
                fonts_.faces[static_cast<int>(k ? FaceFile::SansBold : FaceFile::SansRegular)];
            sizes_[k] = f ? NearestSize(*f, kDesktopTextEm) : nullptr;
        }
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Put(int x, int y, uint32_t c) {
        NoteRows(y, y + 1);
        if (y >= top_ && y < bottom_) grid_.Set(x, y, c);
    }
    void Fill(int l, int t, int r, int b, uint32_t c) {
        NoteRows(t, b);
        grid_.Fill(l, std::max(t, top_), r, std::min(b, bottom_), c);
    }
    // Fills [l,r)×[t,b) but for the hole [hl,hr)×[ht,hb), which the caller paints whole
    // afterwards: the pixels come out as with a fill of all, each written once.
    void FillAround(int l, int t, int r, int b, int hl, int ht, int hr, int hb, uint32_t c) {
        hl = std::max(hl, l), ht = std::max(ht, t), hr = std::min(hr, r), hb = std::min(hb, b);
        if (hr <= hl || hb <= ht) return Fill(l, t, r, b, c);
        Fill(l, t, r, ht, c);
        Fill(l, ht, hl, hb, c);
        Fill(hr, ht, r, hb, c);
        Fill(l, hb, r, b, c);
    }
    void Frame(int l, int t, int r, int b, uint32_t c) {
        Fill(l, t, r, t + 1, c);
        Fill(l, b - 1, r, b, c);
        Fill(l, t, l + 1, b, c);
        Fill(r - 1, t, r, b, c);
    }
    // A raised button face: white top-left, grey bottom-right.
    void Raised(int l, int t, int r, int b) {
        Fill(l, t, r, b, kGrey);
        Fill(l, t, r - 1, t + 1, kWhite);
        Fill(l, t, l + 1, b - 1, kWhite);
        Fill(l, b - 1, r, b, kDark);
        Fill(r - 1, t, r, b, kDark);
    }
    // The pixels whose x² + y² <= rad² about (cx, cy), a span a row.
    void Disc(int cx, int cy, int rad, uint32_t c) {
        int half = rad;  // the widest x of the row, shrinking as |y| grows
        for (int y = 0; y <= rad; ++y) {
            while (half > 0 && half * half + y * y > rad * rad) --half;
            Fill(cx - half, cy - y, cx + half + 1, cy - y + 1, c);
            if (y) Fill(cx - half, cy + y, cx + half + 1, cy + y + 1, c);
        }
    }
    void Line(int x0, int y0, int x1, int y1, uint32_t c) {
        int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i)
            Put(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
    }

    // Width of a text in pixels (0 without a font).
    int TextWidth(const std::string& s, bool bold) const {
        const BakedSize* f = sizes_[bold ? 1 : 0];
        if (!f) return 0;
        int wsum = 0;
        for (unsigned char ch : s) wsum += f->glyphs[ch].advance;
        return wsum;
    }
    // Draws a text whose cell's top-left is x, y (cell 16 pixels high), in the sans serif
    // face at kDesktopTextEm.
    void Text(int x, int y, const std::string& s, uint32_t c, bool bold) {
        if (texts_) texts_->push_back(s);
        const BakedSize* f = sizes_[bold ? 1 : 0];
        if (!f) return;
        int baseline = y + 12;
        for (unsigned char ch : s) {
            const BakedGlyph& g = f->glyphs[ch];
            if (g.missing) continue;
            int gx = x + g.left, gy = baseline - g.top;
            // Only the glyph's rows within the band, each of them (and the one below) noted
            // as changed, since the rows of its ink outside the band are not visited.
            for (int y = std::max(gy, top_); y <= gy + g.height && y < bottom_; ++y) NoteRows(y, y);
            const int firstRow = std::max(0, top_ - gy),
                      endRow = std::min<int>(g.height, bottom_ - gy);
            for (int row = firstRow; row < endRow; ++row)
                for (int col = 0; col < g.width; ++col)
                    if (GlyphInk(fonts_, g, col, row)) Put(gx + col, gy + row, c);
            x += g.advance;
        }
    }
    void CentredText(int l, int r, int y, const std::string& s, uint32_t c, bool bold) {
        Text(l + (r - l - TextWidth(s, bold)) / 2, y, s, c, bold);
    }

private:
    // A drawing over rows [t, b): rows t and b differ from the rows above them, where they
    // are in the band.
    void NoteRows(int t, int b) {
        if (!rowChanges_) return;
        if (t >= top_ && t < bottom_) rowChanges_[t] = 1;
        if (b >= top_ && b < bottom_) rowChanges_[b] = 1;
    }

    PixelView<uint32_t> grid_;
    int top_, bottom_;
    std::vector<std::string>* texts_;
    uint8_t* rowChanges_;
    const BakedFontSet& fonts_ = BakedFonts();
    const BakedSize* sizes_[2] = {nullptr, nullptr};  // regular, bold
};

// A top-level window of the era: thick grey frame, caption, system-menu box,
// minimise and maximise boxes; returns the client area's top. The caller paints the whole
// client area, [l + f, top) × [r - f, b - f) for a frame f wide (4 when thick).
int DrawWindow(Canvas& c, int l, int t, int r, int b, const std::string& title, bool active,
               bool thick) {
    int f = thick ? 4 : 1;
    int ct = t + f, cb = ct + 18;
    c.FillAround(l, t, r, b, l + f, ct, r - f, b - f, kGrey);  // the caption covers the rest
    c.Frame(l, t, r, b, kBlack);
    c.Frame(l + f - 1, t + f - 1, r - f + 1, b - f + 1, kBlack);
    c.Fill(l + f, ct, r - f, cb, active ? kNavy : kWhite);
    c.Fill(l + f, cb, r - f, cb + 1, kBlack);
    // system-menu box
    c.Raised(l + f, ct, l + f + 18, cb);
    c.Fill(l + f + 4, ct + 8, l + f + 14, ct + 10, kWhite);
    c.Frame(l + f + 3, ct + 7, l + f + 15, ct + 11, kDark);
    // minimise and maximise boxes
    for (int i = 0; i < 2; ++i) {
        int bl = r - f - 18 * (2 - i);
        c.Raised(bl, ct, bl + 18, cb);
        int cx = bl + 9;
        for (int k = 0; k < 4; ++k) {
            int y = i == 0 ? ct + 7 + k : ct + 10 - k;
            c.Fill(cx - 3 + k, y, cx + 4 - k, y + 1, kBlack);
        }
    }
    c.CentredText(l + f + 18, r - f - 36, ct + 3, title, active ? kWhite : kBlack, true);
    return cb + 1;
}

void DrawIconLabel(Canvas& c, int cx, int top, const std::string& label, uint32_t colour) {
    c.CentredText(cx - 40, cx + 40, top, label, colour, false);
}

// A few 32×32 pictures in the spirit of the era's icons.
void DrawFileCabinet(Canvas& c, int x, int y) {
    c.Fill(x + 6, y + 2, x + 26, y + 30, kOlive);
    c.Frame(x + 6, y + 2, x + 26, y + 30, kBlack);
    for (int i = 0; i < 3; ++i) {
        c.Frame(x + 8, y + 4 + i * 9, x + 24, y + 11 + i * 9, kBlack);
        c.Fill(x + 14, y + 7 + i * 9, x + 18, y + 8 + i * 9, kWhite);
    }
}
void DrawMonitor(Canvas& c, int x, int y) {
    c.Fill(x + 3, y + 3, x + 29, y + 22, kGrey);
    c.Frame(x + 3, y + 3, x + 29, y + 22, kBlack);
    c.Fill(x + 6, y + 6, x + 26, y + 19, kBlue);
    c.Fill(x + 9, y + 9, x + 15, y + 13, kYellow);
    c.Fill(x + 12, y + 22, x + 20, y + 26, kDark);
    c.Fill(x + 7, y + 26, x + 25, y + 29, kGrey);
    c.Frame(x + 7, y + 26, x + 25, y + 29, kBlack);
}
void DrawPrinter(Canvas& c, int x, int y) {
    c.Fill(x + 9, y + 3, x + 23, y + 14, kWhite);
    c.Frame(x + 9, y + 3, x + 23, y + 14, kBlack);
    c.Fill(x + 3, y + 13, x + 29, y + 26, kGrey);
    c.Frame(x + 3, y + 13, x + 29, y + 26, kBlack);
    c.Fill(x + 22, y + 16, x + 26, y + 18, kGreen);
}
void DrawDosPrompt(Canvas& c, int x, int y) {
    c.Fill(x + 2, y + 4, x + 30, y + 28, kBlack);
    c.Frame(x + 2, y + 4, x + 30, y + 28, kGrey);
    // a prompt and a cursor
    c.Line(x + 6, y + 9, x + 9, y + 12, kWhite);
    c.Line(x + 9, y + 12, x + 6, y + 15, kWhite);
    c.Fill(x + 12, y + 14, x + 17, y + 16, kWhite);
}
void DrawGroupIcon(Canvas& c, int x, int y) {
    c.Fill(x + 2, y + 6, x + 30, y + 28, kWhite);
    c.Frame(x + 2, y + 6, x + 30, y + 28, kBlack);
    c.Fill(x + 3, y + 7, x + 29, y + 11, kNavy);
    const uint32_t cols[] = {kRed, kGreen, kBlue, kYellow, kOlive, kRed};
    for (int i = 0; i < 6; ++i)
        c.Fill(x + 6 + (i % 3) * 8, y + 14 + (i / 3) * 7, x + 11 + (i % 3) * 8,
               y + 18 + (i / 3) * 7, cols[i]);
}

// Where no window covers the screen any more, the desktop shows again: it is kept as saved
// bits (desktop, the whole screen's), whose plain rows cost little.
void KeepAsDesktop(System& sys, int desktop) {
    Gdi& gdi = sys.gdi();
    sys.user().SetDesktopPainter([&gdi, desktop](const RECT& r) { gdi.PutBackBits(desktop, r); });
}

void DrawDesktop(Canvas& c, int width, int height) {
    // Each area is filled once: a window paints the whole of its rectangle, so what lies
    // under it is left out of the fill below.
    // The program shell with its main group open and four groups minimised. The names are
    // neutral ones of our own: the drawn desktop shows no real product's name.
    int pl = 24, pt = 20, pr = std::max(pl + 300, width * 68 / 100),
        pb = std::max(pt + 250, height * 62 / 100);
    c.FillAround(0, 0, width, height, pl, pt, pr, pb, kDesktopColour);
    int client = DrawWindow(c, pl, pt, pr, pb, "Programs", true, true);
    c.Fill(pl + 4, client, pr - 4, client + 18, kWhite);  // menu bar
    c.Fill(pl + 4, client + 18, pr - 4, client + 19, kBlack);
    int mx = pl + 10;
    for (const char* m : {"File", "Options", "Window", "Help"}) {
        c.Text(mx, client + 2, m, kBlack, false);
        mx += c.TextWidth(m, false) + 14;
    }
    int wl = pl + 4, wt = client + 19, wr = pr - 4, wb = pb - 4;
    int gl = wl + 10, gt = wt + 8, gr = wr - 10, gb = wb - 70;
    c.FillAround(wl, wt, wr, wb, gl, gt, gr, gb, kWhite);
    int gclient = DrawWindow(c, gl, gt, gr, gb, "Main", true, true);
    c.Fill(gl + 4, gclient, gr - 4, gb - 4, kWhite);
    struct Item {
        void (*draw)(Canvas&, int, int);
        const char* label;
    };
    const Item items[] = {{DrawFileCabinet, "Files"},
                          {DrawMonitor, "Settings"},
                          {DrawPrinter, "Printing"},
                          {DrawDosPrompt, "Command Line"}};
    int ix = gl + 20;
    for (const auto& it : items) {
        if (ix + 70 > gr) break;
        it.draw(c, ix + 19, gclient + 12);
        DrawIconLabel(c, ix + 35, gclient + 46, it.label, kBlack);
        ix += 92;
    }
    const char* groups[] = {"Accessories", "Games", "Start-up", "Applications"};
    int gx = wl + 16;
    for (const char* g : groups) {
        if (gx + 70 > wr) break;
        DrawGroupIcon(c, gx + 19, wb - 64);
        DrawIconLabel(c, gx + 35, wb - 32, g, kBlack);
        gx += 92;
    }

    // An inactive clock at the right, where there is room for it.
    if (pr + 16 + 136 <= width) {
        int kl = pr + 16, kt = pt + 30, kr = kl + 136, kb = kt + 150;
        int kc = DrawWindow(c, kl, kt, kr, kb, "Clock", false, true);
        c.Fill(kl + 4, kc, kr - 4, kb - 4, kGrey);
        int cx = (kl + kr) / 2, cy = (kc + kb - 4) / 2, rad = std::min(kr - kl, kb - kc) / 2 - 10;
        c.Disc(cx, cy, rad, kWhite);
        for (int h = 0; h < 12; ++h) {
            static const int kDx[12] = {0, 50, 87, 100, 87, 50, 0, -50, -87, -100, -87, -50};
            static const int kDy[12] = {-100, -87, -50, 0, 50, 87, 100, 87, 50, 0, -50, -87};
            c.Fill(cx + kDx[h] * (rad - 5) / 100 - 1, cy + kDy[h] * (rad - 5) / 100 - 1,
                   cx + kDx[h] * (rad - 5) / 100 + 2, cy + kDy[h] * (rad - 5) / 100 + 2, kNavy);
        }
        c.Line(cx, cy, cx + rad * 5 / 10, cy - rad * 3 / 10, kBlack);  // twenty past two: hour hand
        c.Line(cx, cy, cx + rad * 6 / 10, cy + rad * 5 / 10, kBlack);
        c.Line(cx + 1, cy, cx + 1 + rad * 5 / 10, cy - rad * 3 / 10, kBlack);
    }

    // Minimised programs along the bottom of the desktop.
    const Item bottom[] = {{DrawFileCabinet, "Files"}, {DrawPrinter, "Printing"}};
    int bx = 8;
    for (const auto& it : bottom) {
        if (height - 60 < pb) break;
        it.draw(c, bx + 19, height - 56);
        c.Fill(bx + 4, height - 22, bx + 66, height - 7, kDesktopColour);
        DrawIconLabel(c, bx + 35, height - 22, it.label, kWhite);
        bx += 86;
    }
}

}  // namespace

void DrawDefaultDesktop(uint32_t* px, int width, int height, std::vector<std::string>* texts) {
    Canvas c(PixelView<uint32_t>{width, height, px}, 0, height, texts, nullptr);
    DrawDesktop(c, width, height);
}

void DrawDefaultDesktopRows(uint32_t* px, int width, int height, int fromRow, int toRow,
                            uint8_t* rowChanges) {
    Canvas c(PixelView<uint32_t>{width, height, px}, std::max(fromRow, 0), std::min(toRow, height),
             nullptr, rowChanges);
    DrawDesktop(c, width, height);
}

std::vector<uint32_t> PlaceDesktopPicture(const uint32_t* px, int pw, int ph, int width,
                                          int height) {
    std::vector<uint32_t> desktop(static_cast<size_t>(width) * height, kDesktopColour);
    for (int y = 0; y < std::min(height, ph); ++y)
        std::transform(px + static_cast<long>(y) * pw,
                       px + static_cast<long>(y) * pw + std::min(width, pw),
                       desktop.begin() + static_cast<long>(y) * width,
                       [](uint32_t p) { return p & 0xFFFFFF; });
    return desktop;
}

void ShowDesktop(System& sys, std::vector<uint32_t> pixels) {
    Gdi& gdi = sys.gdi();
    const int w = gdi.Screen().Width(), h = gdi.Screen().Height();
    const size_t stride = static_cast<size_t>(w);
    // Loaded (or drawn) once, a band of rows at a time, each band kept as the desktop's saved
    // bits while it is still in the cache: the screen's pages are written once, in order, and
    // never read back from memory.
    int desktop = 0;
    if (pixels.size() == stride * h)
        desktop = gdi.PaintAndSaveScreen(
            [&pixels, stride](uint32_t* px, int top, int bottom, uint8_t* rowChanges) {
                std::copy(pixels.begin() + static_cast<long>(top * stride),
                          pixels.begin() + static_cast<long>(bottom * stride), px + top * stride);
                std::fill(rowChanges + top, rowChanges + bottom, 1);  // a picture: any row may
            });
    else
        desktop =
            gdi.PaintAndSaveScreen([w, h](uint32_t* px, int top, int bottom, uint8_t* rowChanges) {
                DrawDefaultDesktopRows(px, w, h, top, bottom, rowChanges);
            });
    pixels = {};
    KeepAsDesktop(sys, desktop);
}

void KeepScreenAsDesktop(System& sys) {
    Gdi& gdi = sys.gdi();
    const int w = gdi.Screen().Width(), h = gdi.Screen().Height();
    KeepAsDesktop(sys, gdi.SaveBits(RECT{0, 0, static_cast<SHORT>(w), static_cast<SHORT>(h)}));
}

}  // namespace zp
