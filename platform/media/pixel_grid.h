// pixel_grid.h — a picture in memory: width × height pixels, row 0 at the top, row-major,
// with clipped writes. The one pixel canvas of the tree's own drawing code (the drawn
// desktop's 0x00RRGGBB, the asset tool's palette indices); the emulated GDI draws on its
// own surfaces, clipped to the visible region of a DC. A PixelView draws on pixels held
// elsewhere (the screen's own memory); a PixelGrid holds its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zp {

template <typename Pixel>
struct PixelView {
    int w = 0, h = 0;
    Pixel* px = nullptr;

    Pixel At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    // Writes outside the picture are dropped.
    void Set(int x, int y, Pixel c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
    }
    // Fills [l,r)×[t,b), clipped to the picture.
    void Fill(int l, int t, int r, int b, Pixel c) {
        const int x0 = std::max(l, 0), x1 = std::min(r, w), y1 = std::min(b, h);
        if (x1 <= x0) return;
        for (int y = std::max(t, 0); y < y1; ++y) {
            Pixel* row = px + static_cast<size_t>(y) * w;
            std::fill(row + x0, row + x1, c);
        }
    }
};

template <typename Pixel>
struct PixelGrid {
    int w = 0, h = 0;
    std::vector<Pixel> px;

    PixelGrid(int width, int height, Pixel fill)
        : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}

    PixelView<Pixel> View() { return PixelView<Pixel>{w, h, px.data()}; }
    Pixel At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    void Set(int x, int y, Pixel c) { View().Set(x, y, c); }
    void Fill(int l, int t, int r, int b, Pixel c) { View().Fill(l, t, r, b, c); }
};

}  // namespace zp
