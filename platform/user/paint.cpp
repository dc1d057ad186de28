// paint.cpp — update regions and painting: invalidation and validation, what an uncovered
// area makes repaint, BeginPaint / EndPaint, and the visible geometry behind window DCs.
//
// A window's update region is kept as one bounding rectangle in screen coordinates, with a
// flag saying whether the background is to be erased at BeginPaint, and a separate flag for
// a non-client area that needs WM_NCPAINT.
#include <algorithm>

#include "gdi/gdi.h"
#include "user/user_state.h"

namespace zp {

// Only marks what needs repainting; no message is sent here. r is in screen coordinates and is cut
// to the window, then to the client area, and that remainder is passed down, so a child is never
// marked outside its parent's client area.
void InvalidateScreenArea(UserState& s, Window* w, const IRect& r, bool erase, bool children) {
    const IRect wi = Intersect(r, w->window);
    if (wi.Empty()) return;
    // Part of the area lies outside the client area, so the frame is touched. The frame has no
    // rectangle of its own and is repainted as a whole.
    if (Intersect(wi, w->client) != wi) w->ncDirty = true;
    const IRect ci = Intersect(wi, w->client);
    if (!ci.Empty()) {
        // The bounding rectangle can take in more than was asked for: {0, 0, 10, 10} joined with
        // {50, 50, 60, 60} becomes {0, 0, 60, 60}.
        w->update = Union(w->update, ci);
        // Set but not cleared here, so one request with erasing outlasts later ones without it.
        if (erase) w->erase = true;
    }
    if (!children || ci.Empty()) return;
    for (HWND c : w->children)
        if (Window* cw = s.Find(c)) InvalidateScreenArea(s, cw, ci, erase, true);
}

// Walks the z-order from the front, marks r in the visible windows behind above, and hands what no
// such window covers to the desktop painter. above must still be in the z-order, since marking
// starts only after it is met.
void UncoverBelow(UserState& s, HWND above, const IRect& r) {
    const IRect screen{0, 0, s.sys.config().screenWidth, s.sys.config().screenHeight};
    std::vector<IRect> bare{Intersect(r, screen)};
    if (bare.front().Empty()) return;
    bool below = false;
    for (HWND h : s.wm.zorder) {
        if (!below) {
            below = h == above;
            continue;
        }
        Window* w = s.Find(h);
        if (!w || !w->Visible()) continue;
        // The whole of r is marked, even where a nearer window covers this one; DcGeometry later
        // cuts the covered parts out of the DC.
        InvalidateScreenArea(s, w, r, true, true);
        SubtractAll(bare, w->window);
    }
    if (s.wm.desktopPainter)
        for (const auto& b : bare)
            if (!b.Empty()) s.wm.desktopPainter(ToRECT(b));
}

void FlushNcPaint(UserState& s, Window* w) {
    if (!w->ncDirty || !ReallyVisible(s, w)) return;
    // Cleared before the send, so that a frame invalidated again by the window procedure stays
    // marked. The procedure may also destroy the window, which is why callers look it up again by
    // handle. A window that cannot be seen keeps its mark until it can.
    w->ncDirty = false;
    SendTo(w, WM_NCPAINT, 1, 0);
}

// Works out the DC's origin and the screen rectangles it may draw in; either output pointer may be
// null. False means a bad window, while a window that cannot be seen gives true with an origin and
// no rectangles.
bool User::DcGeometry(HWND hwnd, bool clientArea, POINT* originOnScreen,
                      std::vector<RECT>* clipScreenRects) const {
    const auto& s = *s_;
    const IRect screen{0, 0, s.sys.config().screenWidth, s.sys.config().screenHeight};
    std::vector<RECT> none;
    std::vector<RECT>& out = clipScreenRects ? *clipScreenRects : none;
    out.clear();
    if (hwnd == 0) {
        if (originOnScreen) *originOnScreen = POINT{0, 0};
        out.push_back(ToRECT(screen));
        return true;
    }
    const Window* w = s.Get(hwnd, "DcGeometry");
    if (!w) return false;
    const IRect area = clientArea ? w->client : w->window;
    if (originOnScreen)
        *originOnScreen = POINT{static_cast<SHORT>(area.left), static_cast<SHORT>(area.top)};
    if (!ReallyVisible(s, w)) return true;

    IRect r = Intersect(area, screen);
    const Window* top = w;
    for (const Window* c = w; c->IsChild();) {
        const Window* p = s.Find(c->parent);
        if (!p) break;
        // Each ancestor's client area cuts the rectangle further: {50, 50, 150, 150} in a parent
        // client area of {0, 0, 100, 100} leaves {50, 50, 100, 100}. The climb ends with top as
        // the top-level window, the one to look for in the z-order.
        r = Intersect(r, p->client);
        top = p;
        c = p;
    }
    // A work list kept in the state and refilled by each call; the result is copied to out before
    // returning.
    std::vector<IRect>& rects = s_->wm.dcRects;
    rects.clear();
    if (!r.Empty()) rects.push_back(r);
    for (HWND h : s.wm.zorder) {
        // Windows from here on lie behind and cover nothing of this one.
        if (h == top->hwnd) break;
        const Window* o = s.Find(h);
        if (o && o->Visible()) SubtractAll(rects, o->window);
    }
    // A child with WS_CLIPSIBLINGS leaves out the siblings made before it (they lie above).
    if (w->IsChild() && (w->style & WS_CLIPSIBLINGS)) {
        if (const Window* p = s.Find(w->parent)) {
            for (HWND sib : p->children) {
                if (sib == hwnd) break;
                const Window* sw = s.Find(sib);
                if (sw && sw->Visible()) SubtractAll(rects, sw->window);
            }
        }
    }
    // Applies to client DCs only; a whole-window DC may draw over the children.
    if (clientArea && (w->style & WS_CLIPCHILDREN)) {
        for (HWND c : w->children) {
            const Window* cw = s.Find(c);
            if (cw && cw->Visible()) SubtractAll(rects, cw->window);
        }
    }
    for (const auto& x : rects) out.push_back(ToRECT(x));
    return true;
}

}  // namespace zp

using namespace zp;

void InvalidateRect(HWND hWnd, const RECT FAR* lpRect, BOOL bErase) {
    auto& s = CurrentUserState();
    if (hWnd == 0) {
        // The whole screen: every window repaints.
        const IRect screen{0, 0, s.sys.config().screenWidth, s.sys.config().screenHeight};
        // Marking runs no window procedure, so the z-order cannot change during the walk and needs
        // no copy.
        for (HWND h : s.wm.zorder)
            if (Window* w = s.Find(h)) InvalidateScreenArea(s, w, screen, bErase != 0, true);
        return;
    }
    Window* w = s.Get(hWnd, "InvalidateRect");
    if (!w) return;
    IRect r = w->client;
    // lpRect is in client coordinates: with the client area at (100, 50) on the screen, {10, 10,
    // 20, 20} becomes {110, 60, 120, 70}.
    if (lpRect) r = Intersect(FromRECT(*lpRect).Offset(w->client.left, w->client.top), w->client);
    if (r.Empty()) return;
    // Without WS_CLIPCHILDREN the parent paints over its children, so they have to repaint as
    // well.
    InvalidateScreenArea(s, w, r, bErase != 0, (w->style & WS_CLIPCHILDREN) == 0);
}

void ValidateRect(HWND hWnd, const RECT FAR* lpRect) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "ValidateRect");
    if (!w) return;
    if (!lpRect) {
        w->update = {};
        w->erase = false;
        return;
    }
    // The region is a bounding rectangle: it shrinks only where a whole side is validated.
    const IRect v = FromRECT(*lpRect).Offset(w->client.left, w->client.top);
    // Validating {0, 0, 100, 40} of {0, 0, 100, 100} leaves {0, 40, 100, 100}; validating only the
    // corner {0, 0, 50, 50} leaves pieces whose union is the full rectangle again.
    auto parts = Subtract(w->update, v);
    IRect left;
    for (const auto& p : parts) left = Union(left, p);
    w->update = left;
    if (left.Empty()) w->erase = false;
}

void UpdateWindow(HWND hWnd) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "UpdateWindow");
    if (!w || !ReallyVisible(s, w)) return;
    FlushNcPaint(s, w);
    // WM_NCPAINT may have destroyed the window or validated it, so both are checked afresh.
    if ((w = s.Find(hWnd)) == nullptr || w->update.Empty()) return;
    MSG m{};
    m.hwnd = hWnd;
    m.message = WM_PAINT;
    m.time = s.sys.Now();
    // Goes past the queue but through DispatchMessage, whose check for a window left unpainted
    // then applies here too.
    DispatchMessage(&m);
}

HDC User::WindowDC(HWND hwnd, bool clientArea, const char* call) {
    Gdi& gdi = s_->sys.gdi();
    if (hwnd == 0 && clientArea)
        return gdi.CreateWindowDC(0, POINT{0, 0},
                                  {RECT{0, 0, static_cast<SHORT>(gdi.Screen().Width()),
                                        static_cast<SHORT>(gdi.Screen().Height())}});
    POINT origin{0, 0};
    // Shared scratch space that BeginPaint also fills, so it is good only until the next DC is
    // made.
    std::vector<RECT>& clips = s_->wm.dcClips;
    if (!DcGeometry(hwnd, clientArea, &origin, &clips)) {
        s_->sys.trace().Diag("%s: bad window %04X", call, hwnd);
        return 0;
    }
    return gdi.CreateWindowDC(hwnd, origin, clips);
}

HDC GetDC(HWND hWnd) { return Sys().user().WindowDC(hWnd, /*clientArea=*/true, "GetDC"); }

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "BeginPaint");
    if (!w) return 0;
    if (!lpPaint) {
        s.sys.trace().Diag("BeginPaint: null paint record");
        return 0;
    }
    // Tells DispatchMessage that the procedure did begin to paint; without it a region still there
    // after WM_PAINT is reported and dropped.
    w->beganPaint = true;
    FlushNcPaint(s, w);
    if ((w = s.Find(hWnd)) == nullptr) return 0;
    const IRect upd = Intersect(w->update, w->client);
    const bool erase = w->erase;
    // Region and flag are taken and cleared before WM_ERASEBKGND is sent, so that whatever is
    // invalidated during erasing or painting stays for the next WM_PAINT.
    w->update = {};
    w->erase = false;

    POINT origin{0, 0};
    std::vector<RECT>& clips = s.wm.dcClips;
    Sys().user().DcGeometry(hWnd, true, &origin, &clips);
    // A second list, because clips is still being read while this one is filled.
    std::vector<RECT>& clipped = s.wm.dcClipped;
    clipped.clear();
    for (const auto& c : clips) {
        const IRect i = Intersect(FromRECT(c), upd);
        if (!i.Empty()) clipped.push_back(ToRECT(i));
    }
    const HDC hdc = s.sys.gdi().CreateWindowDC(hWnd, origin, clipped);
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = hdc;
    // Back to client coordinates: {110, 60, 120, 70} with the client area at (100, 50) gives {10,
    // 10, 20, 20}. An empty region gives zeros instead of a shifted empty rectangle.
    lpPaint->rcPaint =
        upd.Empty() ? RECT{0, 0, 0, 0} : ToRECT(upd.Offset(-w->client.left, -w->client.top));
    lpPaint->fErase = FALSE;
    if (erase && hdc) {
        const LRESULT r = SendTo(w, WM_ERASEBKGND, hdc, 0);
        // A result of 0 means the background was not erased, which leaves it to the painting code.
        // w is not used after the send, as the procedure may have destroyed the window.
        lpPaint->fErase = r == 0 ? TRUE : FALSE;
    }
    return hdc;
}

void EndPaint(HWND hWnd, const PAINTSTRUCT FAR* lpPaint) {
    auto& s = CurrentUserState();
    if (!lpPaint) {
        s.sys.trace().Diag("EndPaint: null paint record");
        return;
    }
    // Only the DC is given back; the update region was already cleared in BeginPaint.
    if (lpPaint->hdc) ReleaseDC(hWnd, lpPaint->hdc);
}
