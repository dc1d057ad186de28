// pixel_rect.h — a rectangle of pixels, as the recordings use it.
#pragma once

#include <algorithm>

namespace zp {

// A rectangle of pixels, right and bottom exclusive.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    bool operator==(const PixelRect&) const = default;
    // Grows to the smallest rectangle that holds both.
    void Add(const PixelRect& o) {
        if (o.Empty()) return;
        if (Empty()) {
            *this = o;
            return;
        }
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
    }
};

}  // namespace zp
