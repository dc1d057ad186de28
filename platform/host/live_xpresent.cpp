// live_xpresent.cpp — the emulated screen into an X window, changed rectangles only.
#include "host/live_xpresent.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

#include "gdi/gdi.h"
#include "host/live_shm.h"

namespace zp {

namespace {

// The rows of one scaled put: a band of at most this many bytes, reused.
constexpr size_t kBandBytes = 256 * 1024;

// A channel's 8 bits placed in a visual's mask.
unsigned long Scaled(uint32_t v8, unsigned long mask) {
    // A zero mask has no lowest set bit: countr_zero would give the type's full width, and
    // shifting by that is undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Keeps the channel's top bits when the mask is narrow and pads with zeros when it is wide:
    // for mask 0xF800, shift is 11 and bits 5, so 0xFF becomes 31 and lands as 0xF800.
    const unsigned long v = bits >= 8 ? static_cast<unsigned long>(v8) << (bits - 8)
                                      : static_cast<unsigned long>(v8) >> (8 - bits);
    return (v << shift) & mask;
}

}  // namespace

// Until the first Resize the window is taken to be the screen's size.
XPresenter::XPresenter(Display* dpy, Window window, Visual* visual, int depth, int screenWidth,
                       int screenHeight)
    : dpy_(dpy),
      window_(window),
      visual_(visual),
      depth_(depth),
      sw_(screenWidth),
      sh_(screenHeight),
      ww_(screenWidth),
      wh_(screenHeight) {
    gc_ = XCreateGC(dpy_, window_, 0, nullptr);
    plainPixels_ = visual_ && (visual_->c_class == TrueColor || visual_->c_class == DirectColor) &&
                   visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
                   visual_->blue_mask == 0xFF && (depth_ == 24 || depth_ == 32);
    if (plainPixels_) {
        direct_ = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(sw_), static_cast<unsigned>(sh_), 32, sw_ * 4);
        // The masks don't settle the layout in memory: a server may pack pixels differently or
        // want the other byte order. The header is then dropped, and every put goes through
        // PutScaled, which converts each pixel.
        if (direct_ && (direct_->bits_per_pixel != 32 || direct_->byte_order != LSBFirst)) {
            XDestroyImage(direct_);
            direct_ = nullptr;
        }
        // From here on plainPixels_ implies a non-null direct_, which PutDirect uses unchecked.
        plainPixels_ = direct_ != nullptr;
    }
    place_ = PlaceScreen(sw_, sh_, ww_, wh_);
}

XPresenter::~XPresenter() {
    if (direct_) {
        direct_->data = nullptr;  // the framebuffer's, not ours
        XDestroyImage(direct_);
    }
    if (gc_) XFreeGC(dpy_, gc_);
}

void XPresenter::Resize(int windowWidth, int windowHeight) {
    // A ConfigureNotify that only moved the window ends here, without a full redraw.
    if (windowWidth == ww_ && windowHeight == wh_) return;
    ww_ = windowWidth;
    wh_ = windowHeight;
    place_ = PlaceScreen(sw_, sh_, ww_, wh_);
    whole_ = true;
}

void XPresenter::ToScreen(int wx, int wy, int* sx, int* sy) const {
    WindowToScreen(place_, sw_, sh_, wx, wy, sx, sy);
}

unsigned long XPresenter::PixelOf(uint32_t rgb) const {
    return Scaled((rgb >> 16) & 0xFF, visual_->red_mask) |
           Scaled((rgb >> 8) & 0xFF, visual_->green_mask) | Scaled(rgb & 0xFF, visual_->blue_mask);
}

void XPresenter::PutDirect(const Framebuffer& fb, int l, int t, int r, int b) {
    // Xlib wants a mutable char pointer, but XPutImage only reads through it and is done with the
    // pixels when it returns, so the pointer can be cleared right after.
    direct_->data = reinterpret_cast<char*>(const_cast<uint32_t*>(fb.Pixels()));
    XPutImage(dpy_, window_, gc_, direct_, l, t, l, t, static_cast<unsigned>(r - l),
              static_cast<unsigned>(b - t));
    direct_->data = nullptr;
}

void XPresenter::PutScaled(const Framebuffer& fb, int l, int t, int r, int b) {
    const Placement& p = place_;
    const int w = r - l;
    // Also keeps the division by w and the clamp's upper bound b - t valid below; Present can pass
    // an empty rectangle when scaling down.
    if (w <= 0 || b <= t) return;
    // For w = 640 a row is 2560 bytes, so a band holds 102 rows; a row larger than the whole band
    // still gets one.
    const int rows =
        std::clamp(static_cast<int>(kBandBytes / (static_cast<size_t>(w) * 4)), 1, b - t);
    // Sized before the image takes data(), since a resize may move the buffer.
    band_.resize(static_cast<size_t>(w) * rows);
    XImage* img = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(band_.data()), static_cast<unsigned>(w),
                               static_cast<unsigned>(rows), 32, w * 4);
    if (!img) return;
    const bool words = plainPixels_ && img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
    const uint32_t* src = fb.Pixels();
    // Each window column's screen column, worked out once for the put.
    std::vector<int> column(static_cast<size_t>(w));
    for (int dx = l; dx < r; ++dx)
        column[static_cast<size_t>(dx - l)] =
            std::clamp(static_cast<int>(int64_t(dx - p.x) * sw_ / p.w), 0, sw_ - 1);
    for (int y0 = t; y0 < b; y0 += rows) {
        const int n = std::min(rows, b - y0);
        for (int i = 0; i < n; ++i) {
            const int dy = y0 + i;
            const int sy = std::clamp(static_cast<int>(int64_t(dy - p.y) * sh_ / p.h), 0, sh_ - 1);
            const uint32_t* row = src + static_cast<size_t>(sy) * sw_;
            uint32_t* out = &band_[static_cast<size_t>(i) * w];
            for (int x = 0; x < w; ++x) {
                const uint32_t rgb = row[column[static_cast<size_t>(x)]];
                if (words)
                    out[x] = rgb;
                else
                    XPutPixel(img, x, i, PixelOf(rgb));
            }
        }
        // The band's pixels are copied out before this returns, so the next pass can overwrite
        // them.
        XPutImage(dpy_, window_, gc_, img, 0, 0, l, y0, static_cast<unsigned>(w),
                  static_cast<unsigned>(n));
    }
    // XDestroyImage would otherwise free the vector's memory.
    img->data = nullptr;  // band_'s
    XDestroyImage(img);
    // A small put's buffer is kept; a whole window's band is given back.
    if (band_.capacity() * 4 > 64 * 1024) std::vector<uint32_t>().swap(band_);
}

void XPresenter::Present(const Framebuffer& fb, const RECT& dirty) {
    const bool oneToOne = ww_ == sw_ && wh_ == sh_ && plainPixels_;
    const Placement& p = place_;
    // Leaves whole_ set, so the full redraw still happens once the placement has an area.
    if (p.w <= 0 || p.h <= 0) return;
    if (whole_) {
        whole_ = false;
        if (oneToOne) {
            // The whole screen through shared memory where the server has it (the first
            // picture among others: megabytes the socket need not carry).
            if (!PutThroughSharedMemory(dpy_, window_, gc_, visual_, depth_, fb.Pixels(), sw_, sh_))
                PutDirect(fb, 0, 0, sw_, sh_);
        } else {
            PutScaled(fb, p.x, p.y, p.x + p.w, p.y + p.h);
        }
        XFlush(dpy_);
        return;
    }
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return;
    // Clipped to the screen, as PutDirect reads the framebuffer at these coordinates without
    // checks.
    const int l = std::max(0, static_cast<int>(dirty.left)),
              t = std::max(0, static_cast<int>(dirty.top));
    const int r = std::min(sw_, static_cast<int>(dirty.right)),
              b = std::min(sh_, static_cast<int>(dirty.bottom));
    if (r <= l || b <= t) return;
    if (oneToOne) {
        PutDirect(fb, l, t, r, b);
    } else {
        // The window pixels whose nearest screen pixel lies in the dirty rectangle.
        auto lo = [](int v, int n, int d) {
            // Rounds up, the inverse of PutScaled's rounding down. With n = 640 and d = 960,
            // screen column 3 (l = 3, r = 4) gives window columns 5 up to 6, and 5 * 640 / 960 is
            // 3 again. With d = 320 both ends give 2: no window pixel shows that column.
            return static_cast<int>((int64_t(v) * d + n - 1) / n);
        };
        PutScaled(fb, p.x + lo(l, sw_, p.w), p.y + lo(t, sh_, p.h), p.x + lo(r, sw_, p.w),
                  p.y + lo(b, sh_, p.h));
    }
    XFlush(dpy_);
}

}  // namespace zp
