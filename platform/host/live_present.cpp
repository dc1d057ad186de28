// live_present.cpp — the emulated screen into the window's surface, changed rectangles only.
#include "host/live_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "gdi/gdi.h"
#include "host/live_shm.h"

namespace zp {

// Draws a framebuffer into a window by one of two paths. Present first tries PresentDirect, which
// hands the framebuffer's own pixels to the X server when the window has the screen's size, and
// otherwise has Blit scale them into the window's surface. Both paths share whole_, which asks for
// a complete redraw and is cleared once one is drawn. Present sets place_ for the path taken, and
// ToScreen maps positions through it.
LivePresenter::LivePresenter(SDL_Window* window, int screenWidth, int screenHeight)
    : window_(window), sw_(screenWidth), sh_(screenHeight) {}

// The display connection is SDL's, so this must run before SDL closes it. XDestroyImage frees data
// along with the header, which is why the pointer is cleared first.
LivePresenter::~LivePresenter() {
    if (image_) {
        image_->data = nullptr;  // the framebuffer's, not ours
        XDestroyImage(image_);
    }
    if (gc_) XFreeGC(dpy_, gc_);
}

bool LivePresenter::PresentDirect(const Framebuffer& fb, const RECT& dirty) {
    // The X11 setup is tried once; after a refusal image_ stays null and later calls return false
    // at once.
    if (!directTried_) {
        directTried_ = true;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
        Display* dpy = info.info.x11.display;
        XWindowAttributes attrs{};
        if (!XGetWindowAttributes(dpy, info.info.x11.window, &attrs) || !attrs.visual) return false;
        const Visual* v = attrs.visual;
        // The framebuffer's 0x00RRGGBB words are such a visual's pixels as they are (SDL gives
        // a DirectColor window a linear colour map, as it does to its own surface's pixels).
        if ((v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xFF0000 ||
            v->green_mask != 0xFF00 || v->blue_mask != 0xFF ||
            (attrs.depth != 24 && attrs.depth != 32))
            return false;
        // Only a header is made here, with no pixels yet: rows are padded to 32 bits and sw_ * 4
        // bytes long, as in the framebuffer.
        XImage* img =
            XCreateImage(dpy, attrs.visual, static_cast<unsigned>(attrs.depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(sw_), static_cast<unsigned>(sh_), 32, sw_ * 4);
        if (!img) return false;
        if (img->bits_per_pixel != 32 || img->byte_order != LSBFirst) {
            XDestroyImage(img);
            return false;
        }
        dpy_ = dpy;
        visual_ = attrs.visual;
        depth_ = attrs.depth;
        xwindow_ = info.info.x11.window;
        gc_ = XCreateGC(dpy, xwindow_, 0, nullptr);
        image_ = img;
        whole_ = true;
    }
    if (!image_) return false;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // A window of another size needs scaling, which only the surface path does; the setup is kept
    // for when the size matches again.
    if (ww != sw_ || wh != sh_) return false;
    image_->data = reinterpret_cast<char*>(const_cast<uint32_t*>(fb.Pixels()));
    if (!direct_) whole_ = true;  // the window last showed what the surface path drew
    if (whole_) {
        // The whole screen through shared memory where the server has it (the first picture
        // among others: megabytes the socket need not carry).
        if (!PutThroughSharedMemory(dpy_, xwindow_, gc_, visual_, depth_, fb.Pixels(), sw_, sh_))
            XPutImage(dpy_, xwindow_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(sw_),
                      static_cast<unsigned>(sh_));
        whole_ = false;
    } else if (dirty.right > dirty.left && dirty.bottom > dirty.top) {
        XPutImage(dpy_, xwindow_, gc_, image_, dirty.left, dirty.top, dirty.left, dirty.top,
                  static_cast<unsigned>(dirty.right - dirty.left),
                  static_cast<unsigned>(dirty.bottom - dirty.top));
    } else {
        // Nothing changed, yet this counts as presented, so Present does not fall through to the
        // surface path.
        return true;
    }
    XFlush(dpy_);
    return true;
}

void LivePresenter::ToScreen(int wx, int wy, int* sx, int* sy) const {
    WindowToScreen(place_, sw_, sh_, wx, wy, sx, sy);
}

// Destination pixels [l,r)×[t,b) of the placement, each taking its nearest screen pixel.
void LivePresenter::Blit(const Framebuffer& fb, SDL_Surface* s, int l, int t, int r, int b) {
    const Placement& p = place_;
    const bool native = s->format->format == SDL_PIXELFORMAT_RGB888 ||
                        s->format->format == SDL_PIXELFORMAT_ARGB8888;
    const bool oneToOne = p.w == sw_ && p.h == sh_;
    const uint32_t* src = fb.Pixels();
    for (int dy = t; dy < b; ++dy) {
        // Rounds down to a screen row: with 480 rows shown as 960, destination rows 0 and 1 both
        // take row 0.
        const int sy = oneToOne ? dy - p.y : static_cast<int>(int64_t(dy - p.y) * sh_ / p.h);
        const uint32_t* row = src + static_cast<size_t>(sy) * sw_;
        auto* out = reinterpret_cast<uint8_t*>(s->pixels) + static_cast<size_t>(dy) * s->pitch;
        if (native && oneToOne) {
            // Same pixel size and scale, so a row is one copy; the source starts at l - p.x
            // because l counts from the surface's edge.
            std::memcpy(out + static_cast<size_t>(l) * 4, row + (l - p.x),
                        static_cast<size_t>(r - l) * 4);
            continue;
        }
        for (int dx = l; dx < r; ++dx) {
            const int sx = oneToOne ? dx - p.x : static_cast<int>(int64_t(dx - p.x) * sw_ / p.w);
            const uint32_t rgb = row[sx];
            if (native) {
                reinterpret_cast<uint32_t*>(out)[dx] = rgb | 0xFF000000u;
            } else {
                const Uint32 px = SDL_MapRGB(s->format, static_cast<Uint8>(rgb >> 16),
                                             static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
                std::memcpy(out + static_cast<size_t>(dx) * s->format->BytesPerPixel, &px,
                            s->format->BytesPerPixel);
            }
        }
    }
}

bool LivePresenter::Present(const Framebuffer& fb, const RECT& dirty) {
    const bool wasDirect = direct_;
    // PresentDirect reads direct_ as the path of the previous call, so the member changes only
    // after it returns.
    direct_ = PresentDirect(fb, dirty);
    if (direct_) {
        place_ = Placement{0, 0, sw_, sh_};
        return true;
    }
    // The surface missed whatever the direct path drew, so the dirty rectangle alone would not
    // bring it up to date.
    if (wasDirect) whole_ = true;
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return false;
    if (s != surface_ || s->w != surfaceW_ || s->h != surfaceH_) {
        surface_ = s;
        surfaceW_ = s->w;
        surfaceH_ = s->h;
        place_ = PlaceScreen(sw_, sh_, s->w, s->h);
        whole_ = true;
    }
    const Placement& p = place_;
    if (p.w <= 0 || p.h <= 0) return true;
    const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    if (whole_) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        Blit(fb, s, p.x, p.y, p.x + p.w, p.y + p.h);
        if (locked) SDL_UnlockSurface(s);
        whole_ = false;
        return SDL_UpdateWindowSurface(window_) == 0;
    }
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) {
        if (locked) SDL_UnlockSurface(s);
        return true;
    }
    // The destination pixels whose nearest screen pixel lies in the dirty rectangle.
    auto lo = [](int v, int n, int d) { return static_cast<int>((int64_t(v) * d + n - 1) / n); };
    // lo rounds up to the first destination pixel whose source is at least v, so adjacent
    // rectangles neither overlap nor leave gaps. With 640 columns shown as 320, left 3 and right 5
    // give 2 and 3: only pixel 2, which shows column 4, is redrawn.
    const int l = p.x + lo(dirty.left, sw_, p.w), r = p.x + lo(dirty.right, sw_, p.w);
    const int t = p.y + lo(dirty.top, sh_, p.h), b = p.y + lo(dirty.bottom, sh_, p.h);
    if (r > l && b > t) Blit(fb, s, l, t, r, b);
    if (locked) SDL_UnlockSurface(s);
    // When scaling down, a thin rectangle may hold no sampled pixel: at that same half scale, left
    // 3 and right 4 both give 2, and nothing is sent.
    if (r <= l || b <= t) return true;
    SDL_Rect rect{l, t, r - l, b - t};
    return SDL_UpdateWindowSurfaceRects(window_, &rect, 1) == 0;
}

}  // namespace zp
