// live_place.cpp — the screen's place in a live window, and positions mapped back.
#include "host/live_place.h"

#include <algorithm>
#include <cstdint>

namespace zp {

// Fits the screen into the window and centres it; WindowToScreen undoes that mapping for
// positions. Non-positive sizes give an empty placement, which WindowToScreen treats as no
// scaling.
Placement PlaceScreen(int sw, int sh, int ww, int wh) {
    Placement p;
    if (sw <= 0 || sh <= 0 || ww <= 0 || wh <= 0) return p;
    if (ww >= sw && wh >= sh) {
        // Whole-number scales keep every stroke the same width.
        const int k = std::min(ww / sw, wh / sh);
        p.w = sw * k;
        p.h = sh * k;
    } else if (static_cast<int64_t>(ww) * sh <= static_cast<int64_t>(wh) * sw) {
        // The width is the tighter side: 640x480 in a 320x400 window gives 320x240 at y 80.
        p.w = ww;
        p.h = std::max(1, static_cast<int>(static_cast<int64_t>(sh) * ww / sw));
    } else {
        p.h = wh;
        p.w = std::max(1, static_cast<int>(static_cast<int64_t>(sw) * wh / sh));
    }
    p.x = (ww - p.w) / 2;
    p.y = (wh - p.h) / 2;
    return p;
}

void WindowToScreen(const Placement& p, int sw, int sh, int wx, int wy, int* sx, int* sy) {
    if (p.w <= 0 || p.h <= 0) {
        *sx = std::clamp(wx, 0, std::max(0, sw - 1));
        *sy = std::clamp(wy, 0, std::max(0, sh - 1));
        return;
    }
    // Offsets from the placement, widened before scaling: with p.x 0 and a 640 screen shown 1280
    // wide, wx 101 gives 64640 / 1280 = 50.
    const int64_t x = (static_cast<int64_t>(wx) - p.x) * sw;
    const int64_t y = (static_cast<int64_t>(wy) - p.y) * sh;
    *sx = static_cast<int>(std::clamp<int64_t>(x >= 0 ? x / p.w : -1, 0, sw - 1));
    *sy = static_cast<int>(std::clamp<int64_t>(y >= 0 ? y / p.h : -1, 0, sh - 1));
}

}  // namespace zp
