// canvas.cpp — the canvas a drawing call writes through (clipping, fills, inversions and
// copies of rows, told to the screen when it is the screen), and the fast row copy.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gdi/gdi_internal.h"

namespace zp {

// ------------------------------------------------------------------ row copies

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Rows of pixels copied with the widest moves the processor has. A row of a picture is a few
// hundred bytes, and a call of the C library's memcpy for each (which chooses its way by the
// size, every time) costs as much again as moving them.
template <class Move>
__attribute__((always_inline)) inline void CopyRowsWith(uint32_t* dst, size_t dstride,
                                                        const uint32_t* src, size_t sstride,
                                                        size_t bytes, int rows) {
    constexpr size_t kMove = sizeof(Move);
    for (int y = 0; y < rows; ++y, dst += dstride, src += sstride) {
        auto* d = reinterpret_cast<unsigned char*>(dst);
        const auto* s = reinterpret_cast<const unsigned char*>(src);
        if (bytes < kMove) {
            std::memcpy(d, s, bytes);
            continue;
        }
        // One move at the start, then on from where the destination is aligned: a store
        // across two cache lines costs about two.
        Move first;
        __builtin_memcpy(&first, s, kMove);
        __builtin_memcpy(d, &first, kMove);
        size_t at = kMove - (reinterpret_cast<uintptr_t>(d) & (kMove - 1));
        for (; at + kMove <= bytes; at += kMove) {
            Move m;
            __builtin_memcpy(&m, s + at, kMove);
            __builtin_memcpy(d + at, &m, kMove);
        }
        if (at < bytes) {  // the last move ends where the row does
            Move m;
            __builtin_memcpy(&m, s + bytes - kMove, kMove);
            __builtin_memcpy(d + bytes - kMove, &m, kMove);
        }
    }
}

typedef unsigned char Move16 __attribute__((vector_size(16)));
typedef unsigned char Move32 __attribute__((vector_size(32)));

void CopyRows16(uint32_t* dst, size_t dstride, const uint32_t* src, size_t sstride, size_t bytes,
                int rows) {
    CopyRowsWith<Move16>(dst, dstride, src, sstride, bytes, rows);
}

__attribute__((target("avx2"))) void CopyRows32(uint32_t* dst, size_t dstride, const uint32_t* src,
                                                size_t sstride, size_t bytes, int rows) {
    CopyRowsWith<Move32>(dst, dstride, src, sstride, bytes, rows);
}
#endif

// Rows that do not overlap: dst and src advance by their strides (in pixels) row by row.
// Elsewhere than on x86-64 (the web build, where memcpy is one bulk copy of the engine's
// own) a row is one memcpy.
void CopyRows(uint32_t* dst, size_t dstride, const uint32_t* src, size_t sstride, size_t bytes,
              int rows) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return CopyRows32(dst, dstride, src, sstride, bytes, rows);
    CopyRows16(dst, dstride, src, sstride, bytes, rows);
#else
    for (int y = 0; y < rows; ++y, dst += dstride, src += sstride) std::memcpy(dst, src, bytes);
#endif
}

}  // namespace

// ------------------------------------------------------------------ Canvas

Canvas::Canvas(Surface& s, Framebuffer* fb, int ox, int oy, std::span<const RECT> clips)
    : surface_(s), fb_(fb), ox_(ox), oy_(oy) {
    for (const RECT& r : clips) {
        int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
        int rr = std::min<int>(r.right, s.Width()), b = std::min<int>(r.bottom, s.Height());
        if (rr > l && b > t)
            clips_.push_back(RECT{static_cast<SHORT>(l), static_cast<SHORT>(t),
                                  static_cast<SHORT>(rr), static_cast<SHORT>(b)});
    }
}

Canvas::~Canvas() {
    if (fb_ && wrote_) fb_->MarkDirty(bl_, bt_, br_, bb_);
}

bool Canvas::Visible(int dx, int dy) const {
    int sx = dx + ox_, sy = dy + oy_;
    for (const RECT& r : clips_)
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) return true;
    return false;
}

void Canvas::PutSurface(int sx, int sy, uint32_t rgb) {
    surface_.Put(sx, sy, rgb);
    if (!wrote_) {
        wrote_ = true;
        bl_ = sx, bt_ = sy, br_ = sx + 1, bb_ = sy + 1;
    } else {
        bl_ = std::min(bl_, sx), bt_ = std::min(bt_, sy);
        br_ = std::max(br_, sx + 1), bb_ = std::max(bb_, sy + 1);
    }
}

void Canvas::FillRect(int l, int t, int r, int b, uint32_t rgb) {
    if (l >= r || t >= b) return;
    const uint32_t stored = surface_.Stored(rgb);
    // Kept in locals: the stores below could otherwise be the surface's own fields for all
    // the compiler knows, and it would read them again each row.
    uint32_t* const px = surface_.MutablePixels();
    const size_t stride = static_cast<size_t>(surface_.Width());
    for (const RECT& c : clips_) {
        int x0 = std::max<int>(l + ox_, c.left), x1 = std::min<int>(r + ox_, c.right);
        int y0 = std::max<int>(t + oy_, c.top), y1 = std::min<int>(b + oy_, c.bottom);
        if (x1 <= x0 || y1 <= y0) continue;
        const int n = x1 - x0;
        uint32_t* row = px + static_cast<size_t>(y0) * stride + x0;
        if (n >= 2 && n <= 4) {
            // A strip a few pixels wide (the one the saver's picture leaves): two stores of
            // two pixels a row, overlapping when it is three wide.
            const uint64_t two = uint64_t{stored} << 32 | stored;
            for (int y = y0; y < y1; ++y, row += stride) {
                std::memcpy(row, &two, sizeof two);
                std::memcpy(row + n - 2, &two, sizeof two);
            }
        } else {
            for (int y = y0; y < y1; ++y, row += stride)
                for (int x = 0; x < n; ++x) row[x] = stored;
        }
        if (fb_) fb_->MarkFilled(x0, y0, x1, y1, stored);
    }
}

void Canvas::CopyFrom(const Surface& src, int sx, int sy, int dx, int dy, int dw, int dh) {
    // Where the source exists, in destination surface coordinates.
    const int ox = dx + ox_ - sx, oy = dy + oy_ - sy;  // dest = source + (ox, oy)
    const int l = std::max(dx + ox_, ox), t = std::max(dy + oy_, oy);
    const int r = std::min(dx + ox_ + dw, ox + src.Width());
    const int b = std::min(dy + oy_ + dh, oy + src.Height());
    if (l >= r || t >= b) return;
    uint32_t* const dst = surface_.MutablePixels();
    const uint32_t* const from = src.Pixels();
    const size_t dstride = static_cast<size_t>(surface_.Width());
    const size_t sstride = static_cast<size_t>(src.Width());
    for (const RECT& c : clips_) {
        int x0 = std::max<int>(l, c.left), x1 = std::min<int>(r, c.right);
        int y0 = std::max<int>(t, c.top), y1 = std::min<int>(b, c.bottom);
        if (x1 <= x0 || y1 <= y0) continue;
        // src is never this surface (a copy within one surface takes BitBlt's other way).
        CopyRows(dst + static_cast<size_t>(y0) * dstride + x0, dstride,
                 from + static_cast<size_t>(y0 - oy) * sstride + (x0 - ox), sstride,
                 static_cast<size_t>(x1 - x0) * sizeof(uint32_t), y1 - y0);
        if (fb_) fb_->MarkCopied(x0, y0, x1, y1, src, x0 - ox, y0 - oy);
    }
}

void Canvas::InvertRect(int l, int t, int r, int b) {
    for (const RECT& c : clips_) {
        int x0 = std::max<int>(l + ox_, c.left), x1 = std::min<int>(r + ox_, c.right);
        int y0 = std::max<int>(t + oy_, c.top), y1 = std::min<int>(b + oy_, c.bottom);
        if (x1 <= x0 || y1 <= y0) continue;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) PutSurface(x, y, surface_.Get(x, y) ^ 0xFFFFFF);
    }
}

void Canvas::Restrict(int l, int t, int r, int b) {
    ClipRects out;
    for (const RECT& c : clips_) {
        int x0 = std::max<int>(l + ox_, c.left), x1 = std::min<int>(r + ox_, c.right);
        int y0 = std::max<int>(t + oy_, c.top), y1 = std::min<int>(b + oy_, c.bottom);
        if (x1 > x0 && y1 > y0)
            out.push_back(RECT{static_cast<SHORT>(x0), static_cast<SHORT>(y0),
                               static_cast<SHORT>(x1), static_cast<SHORT>(y1)});
    }
    clips_ = std::move(out);
}

ClipRects Canvas::DeviceClips() const {
    ClipRects out;
    for (const RECT& c : clips_)
        out.push_back(RECT{static_cast<SHORT>(c.left - ox_), static_cast<SHORT>(c.top - oy_),
                           static_cast<SHORT>(c.right - ox_), static_cast<SHORT>(c.bottom - oy_)});
    return out;
}

}  // namespace zp
