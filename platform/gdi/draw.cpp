// draw.cpp — the DC state calls (mapping, colours, modes) and the drawing calls: rectangles,
// block transfers, lines, polygons, pixels and icons.
#include <algorithm>

#include "core/system.h"
#include "gdi/gdi.h"
#include "gdi/gdi_internal.h"

namespace zp {

// ------------------------------------------------------------------ icons

void ApplyIcon(Canvas& c, const IconObject& icon, int dx, int dy) {
    // Mask 0 writes the image pixel; mask 1 XORs it onto what is there, so black leaves the
    // destination as it was. White under mask 1 over 0x008080 gives 0xFF7F7F. The image is never
    // scaled: dx, dy are device coordinates of its top-left pixel.
    const Surface& img = icon.image;
    for (int j = 0; j < img.Height(); ++j)
        for (int i = 0; i < img.Width(); ++i) {
            int px = dx + i, py = dy + j;
            if (!c.Visible(px, py)) continue;
            bool keep = icon.mask[static_cast<size_t>(j) * img.Width() + i] != 0;
            uint32_t v = img.Get(i, j);
            if (keep && v == 0) continue;  // transparent
            c.Put(px, py, keep ? (c.Get(px, py) ^ v) : v);
        }
}

namespace {

// The raster operation that writes the source inverted; BitBlt counts it among those that need a
// source DC.
constexpr DWORD kNotSrcCopy = 0x00330008;
// The answer of SetPixel and GetPixel for a bad DC or a clipped pixel; its top byte is set, so it
// cannot be mistaken for a 24-bit colour.
constexpr COLORREF kClrInvalid = 0xFFFFFFFF;
constexpr COLORREF kClrError = 0x80000000;  // what the colour setters gave for a bad DC

// Puts x in the low word and y in the high one, the form in which the origin, extent and position
// calls give the old pair: (5, 7) packs to 0x00070005.
DWORD Pack(int x, int y) { return static_cast<DWORD>(MAKELONG(x, y)); }

// Device pixels l..r-1 and t..b-1; the right and bottom edges are left out, as Canvas::FillRect
// expects.
struct DRect {
    int l, t, r, b;
    bool Empty() const { return r <= l || b <= t; }
};

// A logical rectangle in device coordinates. A rectangle that is empty or reversed in logical
// coordinates stays empty; a mirrored mapping is put back in order.
DRect MapRect(const DeviceContext& dc, const RECT& rc) {
    // Must come before the mapping: once the swaps below have run, a reversed rectangle would look
    // like a real one. Under a mapping that flips y, top 0 and bottom 10 may land on 0 and -10,
    // and are swapped to -10 and 0.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return DRect{0, 0, 0, 0};
    int l = MapX(dc, rc.left), r = MapX(dc, rc.right);
    int t = MapY(dc, rc.top), b = MapY(dc, rc.bottom);
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return DRect{l, t, r, b};
}

// Sets one pair of extents (window or viewport) and gives the previous pair. Extents only
// count in the scalable modes (MM_ISOTROPIC 7, MM_ANISOTROPIC); elsewhere the call is
// ignored. A zero extent is refused.
DWORD SetExtents(System& sys, DeviceContext* dc, const char* call, int* ex, int* ey, SHORT x,
                 SHORT y) {
    // Comes before ex and ey are read, since the callers pass null for both when there is no DC.
    if (!dc) return 0;
    DWORD old = Pack(*ex, *ey);
    constexpr int kIsotropic = 7;
    // An ignored call still answers with the current pair, so 0 is left for a bad DC or a zero
    // extent.
    if (dc->mapMode != MM_ANISOTROPIC && dc->mapMode != kIsotropic) return old;
    if (x == 0 || y == 0) {
        sys.trace().Diag("%s: zero extent", call);
        return 0;
    }
    *ex = x, *ey = y;
    return old;
}

}  // namespace

}  // namespace zp

using namespace zp;  // the drawing subsystem's own types, for the calls of the API below

// ------------------------------------------------------------------ mapping and state

SHORT SetMapMode(HDC hdc, SHORT mode) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetMapMode");
    if (!dc) return 0;
    // The modes are taken as one unbroken range, MM_TEXT to MM_ANISOTROPIC; a bad one leaves the
    // DC unchanged.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
        g.sys.trace().Diag("SetMapMode: bad mode %d", mode);
        return 0;
    }
    SHORT old = static_cast<SHORT>(dc->mapMode);
    dc->mapMode = mode;
    // The fixed metric modes are not emulated: like MM_TEXT, one unit is one pixel.
    if (mode != MM_ANISOTROPIC && mode != 7 /* MM_ISOTROPIC */) {
        // Extents from an earlier scalable mode must not go on scaling, so all four return to 1.
        // The origins are kept, and a switch to a scalable mode keeps the extents already set.
        dc->wex = dc->wey = dc->vex = dc->vey = 1;
    }
    return old;
}

SHORT GetMapMode(HDC hdc) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "GetMapMode");
    return dc ? static_cast<SHORT>(dc->mapMode) : 0;
}

// The window origin is taken in every mapping mode, unlike the extents, which SetExtents ignores
// outside the scalable ones.
DWORD SetWindowOrg(HDC hdc, SHORT x, SHORT y) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetWindowOrg");
    if (!dc) return 0;
    DWORD old = Pack(dc->wox, dc->woy);
    dc->wox = x, dc->woy = y;
    return old;
}

// Sets the device side of the origin pair, likewise without a look at the mapping mode.
DWORD SetViewportOrg(HDC hdc, SHORT x, SHORT y) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetViewportOrg");
    if (!dc) return 0;
    DWORD old = Pack(dc->vox, dc->voy);
    dc->vox = x, dc->voy = y;
    return old;
}

DWORD SetWindowExt(HDC hdc, SHORT x, SHORT y) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetWindowExt");
    // The DC may be null here; SetExtents tests it before touching the pointers, so this call
    // needs no test of its own.
    return SetExtents(g.sys, dc, "SetWindowExt", dc ? &dc->wex : nullptr, dc ? &dc->wey : nullptr,
                      x, y);
}

DWORD SetViewportExt(HDC hdc, SHORT x, SHORT y) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetViewportExt");
    return SetExtents(g.sys, dc, "SetViewportExt", dc ? &dc->vex : nullptr, dc ? &dc->vey : nullptr,
                      x, y);
}

BOOL LPtoDP(HDC hdc, LPPOINT pts, SHORT n) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "LPtoDP");
    // A null array is accepted with a count of zero, where there is nothing to convert and the
    // call succeeds.
    if (!dc || (!pts && n > 0) || n < 0) return FALSE;
    for (int i = 0; i < n; ++i) {
        // Both results are worked out before either is stored, and the points are converted in
        // place.
        int x = MapX(*dc, pts[i].x), y = MapY(*dc, pts[i].y);
        pts[i].x = static_cast<SHORT>(x);
        pts[i].y = static_cast<SHORT>(y);
    }
    return TRUE;
}

SHORT SetPolyFillMode(HDC hdc, SHORT mode) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetPolyFillMode");
    if (!dc) return 0;
    // The mode is only stored here; Polygon hands it to RasterPolygonFill when it fills.
    if (mode != ALTERNATE && mode != WINDING) {
        g.sys.trace().Diag("SetPolyFillMode: bad mode %d", mode);
        return 0;
    }
    SHORT old = static_cast<SHORT>(dc->fillMode);
    dc->fillMode = mode;
    return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF c) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetTextColor");
    if (!dc) return kClrError;
    COLORREF old = dc->textColor;
    // The top byte is dropped, so a colour set here can never equal kClrError when a later call
    // returns it as the old one.
    dc->textColor = c & 0xFFFFFF;
    return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF c) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetBkColor");
    if (!dc) return kClrError;
    COLORREF old = dc->bkColor;
    // This colour also matters away from text: BitBlt uses it to convert between monochrome and
    // colour, and the line calls pass it on for drawing in OPAQUE mode.
    dc->bkColor = c & 0xFFFFFF;
    return old;
}

SHORT SetBkMode(HDC hdc, SHORT mode) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetBkMode");
    if (!dc) return 0;
    if (mode != TRANSPARENT && mode != OPAQUE) {
        g.sys.trace().Diag("SetBkMode: bad mode %d", mode);
        return 0;
    }
    SHORT old = static_cast<SHORT>(dc->bkMode);
    // LineTo, Polygon and Rectangle read this mode as well, to tell RasterLine whether the
    // background counts as opaque.
    dc->bkMode = mode;
    return old;
}

// ------------------------------------------------------------------ rectangles

SHORT FillRect(HDC hdc, const RECT* rc, HBRUSH br) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "FillRect");
    if (!dc || !rc) return 0;
    uint32_t rgb;
    // BrushColor can fail for a brush that does exist; that paints nothing but counts as success.
    // Only a handle that is no brush gives 0.
    if (!g.BrushColor(br, &rgb, "FillRect")) return g.Get<BrushObject>(br, Kind::Brush) ? 1 : 0;
    DRect d = MapRect(*dc, *rc);
    if (d.Empty()) return 1;
    // The temporary canvas clips the rectangle and lasts until the end of this statement.
    g.CanvasFor(*dc).FillRect(d.l, d.t, d.r, d.b, rgb);
    return 1;
}

SHORT FrameRect(HDC hdc, const RECT* rc, HBRUSH br) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "FrameRect");
    if (!dc || !rc) return 0;
    uint32_t rgb;
    if (!g.BrushColor(br, &rgb, "FrameRect")) return g.Get<BrushObject>(br, Kind::Brush) ? 1 : 0;
    DRect d = MapRect(*dc, *rc);
    if (d.Empty()) return 1;
    auto c = g.CanvasFor(*dc);
    // Four strips one device pixel thick, whatever the mapping. For 10,10 to 20,15 they are rows
    // 10 and 14 and columns 10 and 19. The corners are painted twice, which is harmless with one
    // solid colour.
    c.FillRect(d.l, d.t, d.r, d.t + 1, rgb);
    c.FillRect(d.l, d.b - 1, d.r, d.b, rgb);
    c.FillRect(d.l, d.t, d.l + 1, d.b, rgb);
    c.FillRect(d.r - 1, d.t, d.r, d.b, rgb);
    return 1;
}

void InvertRect(HDC hdc, const RECT* rc) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "InvertRect");
    if (!dc || !rc) return;
    DRect d = MapRect(*dc, *rc);
    if (d.Empty()) return;
    // One pass over the rectangle; doing it again on unchanged pixels restores them, as each is
    // XORed with 0xFFFFFF. The canvas reports the changed area to the screen as it is destroyed at
    // the end of the statement.
    g.CanvasFor(*dc).InvertRect(d.l, d.t, d.r, d.b);
}

// ------------------------------------------------------------------ block transfer

BOOL BitBlt(HDC dst, SHORT x, SHORT y, SHORT w, SHORT h, HDC src, SHORT xs, SHORT ys, DWORD rop) {
    // Copies one device pixel for one device pixel: the mapping sizes the destination, and the
    // source is read over the same number of pixels, never stretched. A plain copy between
    // surfaces of one kind takes the row path; everything else is clipped, buffered and combined
    // pixel by pixel.
    GdiState& g = CurrentGdiState();
    DeviceContext* d = g.Dc(dst, "BitBlt");
    if (!d) return FALSE;
    bool needsSource = rop == SRCCOPY || rop == SRCINVERT || rop == SRCAND || rop == SRCPAINT ||
                       rop == kNotSrcCopy;
    bool known =
        needsSource || rop == DSTINVERT || rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS;
    if (!known) {
        g.sys.trace().Diag("BitBlt: raster operation %08X is not supported", rop);
        return FALSE;
    }
    DeviceContext* s = nullptr;
    // The source handle is looked up only for operations that read it, so a pattern or blackness
    // call may pass any value for src.
    if (needsSource) {
        s = g.Dc(src, "BitBlt");
        if (!s) return FALSE;
    }
    int dx0 = MapX(*d, x), dy0 = MapY(*d, y);
    // Both corners are mapped and the size taken from their difference, so it follows the extents.
    int dx1 = MapX(*d, x + w), dy1 = MapY(*d, y + h);
    if (dx1 < dx0) std::swap(dx0, dx1);
    if (dy1 < dy0) std::swap(dy0, dy1);
    int dw = dx1 - dx0, dh = dy1 - dy0;
    if (dw <= 0 || dh <= 0) return TRUE;

    // A plain copy between two surfaces of one kind goes row by row: the saver's step is
    // one such copy a tick.
    if (rop == SRCCOPY) {
        int sox, soy;
        const Surface& ss = g.Target(*s, &sox, &soy);
        auto dc = g.CanvasFor(*d);
        // A copy within one surface must go through the buffer below, since CopyFrom assumes two
        // surfaces; mixed monochrome and colour must go there to be converted.
        if (&ss != &dc.surface() && ss.Mono() == dc.surface().Mono()) {
            dc.CopyFrom(ss, MapX(*s, xs) + sox, MapY(*s, ys) + soy, dx0, dy0, dw, dh);
            return TRUE;
        }
    }

    // Only what the destination can show is transferred: the extents are cut to the bounds
    // of its clip first, the source start moving with them, so a huge rectangle costs no
    // more than the surface it lands on.
    int cutX = 0, cutY = 0;
    {
        auto dcv = g.CanvasFor(*d);
        // The bounds start inside out, so an empty clip list leaves nx1 <= nx0 and the call ends
        // with nothing drawn.
        int bl = dx0 + dw, bt = dy0 + dh, br = dx0, bb = dy0;
        for (const RECT& c : dcv.DeviceClips()) {
            bl = std::min<int>(bl, c.left), bt = std::min<int>(bt, c.top);
            br = std::max<int>(br, c.right), bb = std::max<int>(bb, c.bottom);
        }
        const int nx0 = std::max(dx0, bl), ny0 = std::max(dy0, bt);
        const int nx1 = std::min(dx0 + dw, br), ny1 = std::min(dy0 + dh, bb);
        if (nx1 <= nx0 || ny1 <= ny0) return TRUE;
        // For a destination from -100, 1000 wide, with a clip of 0..640, nx0 is 0, nx1 is 640 and
        // cutX is 100, so the source is read from 100 pixels further right.
        cutX = nx0 - dx0, cutY = ny0 - dy0;
        dx0 = nx0, dy0 = ny0, dw = nx1 - nx0, dh = ny1 - ny0;
    }

    // The source pixels are read before anything is written, so overlapping copies on one
    // surface come out right. Pixels beyond the source surface leave the destination alone.
    std::vector<uint32_t> srcPx;
    // Marks which buffered pixels lie on the source surface; the rest must be skipped, not drawn
    // as the zero they hold.
    std::vector<uint8_t> srcOk;
    bool srcMono = false;
    uint32_t srcBk = 0;
    if (s) {
        int sox, soy;
        const Surface& ss = g.Target(*s, &sox, &soy);
        srcMono = ss.Mono();
        srcBk = PixelFromColorRef(s->bkColor);
        // The surface offsets and the cut are added after mapping, since both are in device
        // pixels.
        int sx0 = MapX(*s, xs) + sox + cutX, sy0 = MapY(*s, ys) + soy + cutY;
        srcPx.resize(static_cast<size_t>(dw) * dh);
        srcOk.resize(static_cast<size_t>(dw) * dh);
        for (int j = 0; j < dh; ++j)
            for (int i = 0; i < dw; ++i) {
                int px = sx0 + i, py = sy0 + j;
                size_t k = static_cast<size_t>(j) * dw + i;
                if (ss.Contains(px, py)) srcPx[k] = ss.Get(px, py), srcOk[k] = 1;
            }
    }
    uint32_t pattern = 0;
    bool hasPattern = rop == PATCOPY && g.BrushColor(d->brush, &pattern, nullptr);
    // A brush that gives no colour has nothing to paint, which counts as success.
    if (rop == PATCOPY && !hasPattern) return TRUE;

    auto dc = g.CanvasFor(*d);
    bool dstMono = dc.surface().Mono();
    uint32_t dstText = PixelFromColorRef(d->textColor), dstBk = PixelFromColorRef(d->bkColor);
    for (int j = 0; j < dh; ++j) {
        for (int i = 0; i < dw; ++i) {
            int px = dx0 + i, py = dy0 + j;
            // Still needed after the cut: the bounds of several clip rectangles can take in gaps
            // between them.
            if (!dc.Visible(px, py)) continue;
            size_t k = static_cast<size_t>(j) * dw + i;
            uint32_t sv = 0;
            if (s) {
                if (!srcOk[k]) continue;
                sv = srcPx[k];
                // Monochrome to colour: white becomes the background colour, black the text
                // colour; colour to monochrome: the source background colour becomes white.
                if (srcMono && !dstMono)
                    sv = sv == 0xFFFFFF ? dstBk : dstText;
                else if (!srcMono && dstMono)
                    sv = sv == srcBk ? 0xFFFFFF : 0;
            }
            uint32_t dv = dc.Get(px, py), out;
            switch (rop) {
                case SRCCOPY:
                    out = sv;
                    break;
                case SRCINVERT:
                    out = dv ^ sv;
                    break;
                case SRCAND:
                    out = dv & sv;
                    break;
                case SRCPAINT:
                    out = dv | sv;
                    break;
                case kNotSrcCopy:
                    // The inversion sets the unused top byte too; the mask at the write clears it,
                    // so white becomes 0xFF000000 and is stored as 0.
                    out = ~sv;
                    break;
                case DSTINVERT:
                    out = ~dv;
                    break;
                case PATCOPY:
                    out = pattern;
                    break;
                case BLACKNESS:
                    out = 0;
                    break;
                default:
                    out = 0xFFFFFF;
                    break;  // WHITENESS
            }
            dc.Put(px, py, out & 0xFFFFFF);
        }
    }
    return TRUE;
}

// ------------------------------------------------------------------ lines and shapes

DWORD MoveTo(HDC hdc, SHORT x, SHORT y) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "MoveTo");
    if (!dc) return 0;
    DWORD old = Pack(dc->curX, dc->curY);
    // Kept in logical units and mapped only when LineTo draws, so a change of mapping in between
    // moves the starting point.
    dc->curX = x, dc->curY = y;
    return old;
}

BOOL LineTo(HDC hdc, SHORT x, SHORT y) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "LineTo");
    if (!dc) return FALSE;
    auto* pen = g.Get<PenObject>(dc->pen, Kind::Pen);
    DPoint p0{MapX(*dc, dc->curX), MapY(*dc, dc->curY)};
    DPoint p1{MapX(*dc, x), MapY(*dc, y)};
    // The position moves on whether or not there is a pen to draw with, but only after the old one
    // has been mapped into p0.
    dc->curX = x, dc->curY = y;
    if (pen && pen->style != PS_NULL) {
        // Starts at zero for each call, whereas Polygon and Rectangle pass one counter through all
        // their edges.
        int phase = 0;
        auto c = g.CanvasFor(*dc);
        // A pen width of 0, or one that the mapping shrinks to nothing, still draws one pixel.
        RasterLine(c, p0, p1, *pen, std::max(1, MapLength(*dc, pen->width)),
                   PixelFromColorRef(dc->bkColor), dc->bkMode == OPAQUE, &phase);
    }
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, SHORT n) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "Polygon");
    if (!dc) return FALSE;
    if (!pts || n < 2) {
        g.sys.trace().Diag("Polygon: needs at least two points (%d)", n);
        return FALSE;
    }
    std::vector<DPoint> dp;
    dp.reserve(n);
    // All vertices are mapped once, up front, so that the fill and the outline work from the same
    // device points.
    for (int i = 0; i < n; ++i) dp.push_back(DPoint{MapX(*dc, pts[i].x), MapY(*dc, pts[i].y)});
    auto c = g.CanvasFor(*dc);
    uint32_t rgb;
    // The fill goes first so that the outline lies over its edge. A brush without a colour leaves
    // the outline alone to be drawn.
    if (g.BrushColor(dc->brush, &rgb, nullptr)) RasterPolygonFill(c, dp, dc->fillMode, rgb);
    auto* pen = g.Get<PenObject>(dc->pen, Kind::Pen);
    if (pen && pen->style != PS_NULL) {
        // The outline closes the figure; every edge leaves out its end point, which is the
        // start of the next edge, so each vertex is drawn once.
        int width = std::max(1, MapLength(*dc, pen->width)), phase = 0;
        for (size_t i = 0; i < dp.size(); ++i)
            RasterLine(c, dp[i], dp[(i + 1) % dp.size()], *pen, width,
                       PixelFromColorRef(dc->bkColor), dc->bkMode == OPAQUE, &phase);
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, SHORT l, SHORT t, SHORT r, SHORT b) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "Rectangle");
    if (!dc) return FALSE;
    int dl = MapX(*dc, l), dr = MapX(*dc, r), dt = MapY(*dc, t), db = MapY(*dc, b);
    // Sorted after mapping with no test of the logical order, so, unlike in FillRect, corners
    // given in reverse still draw the figure.
    if (dr < dl) std::swap(dl, dr);
    if (db < dt) std::swap(dt, db);
    if (dr <= dl || db <= dt) return TRUE;
    auto c = g.CanvasFor(*dc);
    // The interior stops one pixel short of the right and bottom; the outline runs on the
    // pixels left..right-1 and top..bottom-1. Without a pen the figure is one pixel smaller.
    uint32_t rgb;
    // For left 10 and right 20 the fill covers 10..18 and the outline's corners are at 10 and 19.
    // At one pixel wide or high the fill is empty.
    if (g.BrushColor(dc->brush, &rgb, nullptr)) c.FillRect(dl, dt, dr - 1, db - 1, rgb);
    auto* pen = g.Get<PenObject>(dc->pen, Kind::Pen);
    if (pen && pen->style != PS_NULL) {
        int width = std::max(1, MapLength(*dc, pen->width)), phase = 0;
        DPoint corners[4] = {{dl, dt}, {dr - 1, dt}, {dr - 1, db - 1}, {dl, db - 1}};
        // The corners coincide in pairs here, and edges that leave out their end points could not
        // cover the strip.
        if (dr - dl == 1 || db - dt == 1) {
            c.FillRect(dl, dt, dr, db, pen->rgb);  // a one-pixel-thin rectangle is all outline
        } else {
            for (int i = 0; i < 4; ++i)
                RasterLine(c, corners[i], corners[(i + 1) % 4], *pen, width,
                           PixelFromColorRef(dc->bkColor), dc->bkMode == OPAQUE, &phase);
        }
    }
    return TRUE;
}

COLORREF SetPixel(HDC hdc, SHORT x, SHORT y, COLORREF c) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "SetPixel");
    if (!dc) return kClrInvalid;
    auto cv = g.CanvasFor(*dc);
    int dx = MapX(*dc, x), dy = MapY(*dc, y);
    // Tested before the write because Canvas::PutSurface stores without looking at the clip.
    if (!cv.Visible(dx, dy)) return kClrInvalid;
    cv.Put(dx, dy, PixelFromColorRef(c & 0xFFFFFF));
    // Read back from the surface, so the answer is the colour it holds, which need not be the one
    // asked for.
    return ColorRefFromPixel(cv.Get(dx, dy));
}

COLORREF GetPixel(HDC hdc, SHORT x, SHORT y) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "GetPixel");
    if (!dc) return kClrInvalid;
    auto cv = g.CanvasFor(*dc);
    int dx = MapX(*dc, x), dy = MapY(*dc, y);
    // A clipped pixel is refused even if the surface has one there, so reading obeys the same
    // limits as drawing.
    if (!cv.Visible(dx, dy)) return kClrInvalid;
    return ColorRefFromPixel(cv.Get(dx, dy));
}

BOOL DrawIcon(HDC hdc, SHORT x, SHORT y, HICON hicon) {
    GdiState& g = CurrentGdiState();
    DeviceContext* dc = g.Dc(hdc, "DrawIcon");
    if (!dc) return FALSE;
    auto* icon = g.Get<IconObject>(hicon, Kind::Icon);
    // Icons and cursors share one object type but differ in kind, so a handle that is no icon is
    // tried as a cursor before it is refused.
    if (!icon) icon = g.Get<IconObject>(hicon, Kind::Cursor);
    if (!icon) {
        g.sys.trace().Diag("DrawIcon: bad icon %04X", hicon);
        return FALSE;
    }
    auto c = g.CanvasFor(*dc);
    // Only the position is mapped; the picture keeps its own size in pixels under any extents.
    ApplyIcon(c, *icon, MapX(*dc, x), MapY(*dc, y));
    return TRUE;
}
