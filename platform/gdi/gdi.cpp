// gdi.cpp — the drawing subsystem's state: surfaces, the framebuffer, the canvas, the object
// and DC tables, stock objects, selection rules, save bits and leak accounting.
#include "gdi/gdi.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/system.h"
#include "gdi/gdi_internal.h"

namespace zp {

// ------------------------------------------------------------------ Surface

Surface::Surface(int width, int height, uint32_t fill, bool mono, bool whole)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), mono_(mono) {
    // Zero needs no pass at all; another fill is one pass (a monochrome fill quantised).
    const uint32_t kept = Stored(fill);
    const size_t n = static_cast<size_t>(width_) * height_;
    using Start = PixelBlock::Start;
    // The stored value decides, not the colour asked for: a monochrome surface asked for dark grey
    // keeps 0 and so skips the fill pass. Overwrite is chosen just when the next line writes every
    // pixel.
    px_ = PixelBlock(n, kept != 0 ? Start::Overwrite : whole ? Start::ZeroNow : Start::Zero);
    if (kept != 0) std::fill(px_.data(), px_.data() + n, kept);
}

// Numbers a surface on first request. The counter is shared by all surfaces and the result is one
// more than its old value, so 0 stays free to mean "no number yet". Relaxed order is enough, since
// the numbers need to be distinct and order nothing else.
uint64_t Surface::Content() const {
    static std::atomic<uint64_t> given{0};
    if (content_ == 0) content_ = given.fetch_add(1, std::memory_order_relaxed) + 1;
    return content_;
}

uint32_t Surface::Stored(uint32_t rgb) const {
    rgb &= 0xFFFFFF;
    if (mono_) {
        // A monochrome plane keeps the nearer of black and white.
        uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // Weighted brightness out of 255, with 128 as the first white: 0x808080 gives 128 and
        // turns white, 0x7F7F7F gives 127 and turns black. Pure green gives 150, white; pure red
        // gives 76, black.
        rgb = (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 0xFFFFFF : 0;
    }
    return rgb;
}

// ------------------------------------------------------------------ Framebuffer

// The screen is painted whole at start-up (the desktop), so its pages are populated at once.
Framebuffer::Framebuffer(int width, int height) : surface_(width, height, 0, false, true) {}

void Framebuffer::Fill(uint32_t rgb) {
    uint32_t* p = surface_.MutablePixels();
    std::fill(p, p + static_cast<size_t>(Width()) * Height(), rgb & 0xFFFFFF);
    // The pixels were written past Put, so the change has to be reported by hand. MarkDirty tells
    // watchers the area but drops the description of how it was drawn.
    MarkDirty(0, 0, Width(), Height());
}

// Copies the part of the picture that fits, from the top left corner. Source rows stay w apart
// even when the screen is narrower: an 800-wide picture on a 640-wide screen still starts its
// second row at index 800.
void Framebuffer::Load(const uint32_t* rgb, int w, int h) {
    int cw = std::min(w, Width()), ch = std::min(h, Height());
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) surface_.Put(x, y, rgb[static_cast<size_t>(y) * w + x]);
    MarkDirty(0, 0, cw, ch);
}

// An empty box is replaced, not joined. Joining {0,0,0,0} with a change at columns 100 to 200
// would give 0 to 200 and drag the origin into every first change.
void Framebuffer::Grow(Dirty& d, int left, int top, int right, int bottom) {
    if (d.r <= d.l || d.b <= d.t) {
        d.l = left, d.t = top, d.r = right, d.b = bottom;
    } else {
        d.l = std::min(d.l, left), d.t = std::min(d.t, top);
        d.r = std::max(d.r, right), d.b = std::max(d.b, bottom);
    }
}

// Reports a change whose drawing is not known in detail. Each watcher's box grows and its list of
// pieces stops being a full account, so `described` goes false. A change wholly off the screen
// leaves even the version alone.
void Framebuffer::MarkDirty(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width());
    bottom = std::min(bottom, Height());
    if (right <= left || bottom <= top) return;
    ++version_;
    for (Dirty& d : watchers_) {
        Grow(d, left, top, right, bottom);
        d.how.described = false;
    }
}

// Records one piece for each watcher. Unlike MarkDirty it does not cut the rectangle to the
// screen, so callers must pass one that is inside already, as Canvas does after applying its
// clips.
void Framebuffer::Note(const DrawnPiece& piece) {
    if (piece.r <= piece.l || piece.b <= piece.t) return;
    ++version_;
    for (Dirty& d : watchers_) {
        Grow(d, piece.l, piece.t, piece.r, piece.b);
        DrawnArea& how = d.how;
        if (!how.described) continue;
        // With no room for this piece the list would be incomplete, so the whole description is
        // given up. The box keeps growing, and TakeDirtyRect starts a new list.
        if (how.count == DrawnArea::kMaxPieces) {
            how.described = false;
            continue;
        }
        how.pieces[how.count++] = piece;
    }
}

// With nobody watching, building the piece is skipped, but the version must still advance:
// SaveBits compares it to decide whether earlier saved pixels are still what the screen shows.
void Framebuffer::MarkFilled(int l, int t, int r, int b, uint32_t stored) {
    if (watchers_.empty()) {
        ++version_;
        return;
    }
    DrawnPiece p;
    p.kind = DrawnPiece::Kind::Fill;
    p.l = l, p.t = t, p.r = r, p.b = b;
    p.rgb = stored;
    Note(p);
}

void Framebuffer::MarkCopied(int l, int t, int r, int b, const Surface& from, int sx, int sy) {
    if (watchers_.empty()) {
        ++version_;
        return;
    }
    DrawnPiece p;
    p.kind = DrawnPiece::Kind::Copy;
    p.l = l, p.t = t, p.r = r, p.b = b;
    // The source is named by its content number, so a description holds no pointer to a surface
    // that may be gone when it is read. (sx, sy) is the source pixel that landed on (l, t).
    p.source = from.Content();
    p.sx = sx, p.sy = sy;
    Note(p);
}

// The position in the vector is the watcher's identity, so entries must not be removed or
// reordered while callers still hold their numbers.
int Framebuffer::WatchDirty() {
    watchers_.emplace_back();
    return static_cast<int>(watchers_.size()) - 1;
}

RECT Framebuffer::TakeDirtyRect(int watcher) {
    DrawnArea how;
    return TakeDirtyRect(watcher, how);
}

// Hands over what was drawn since this watcher's last call and starts afresh; other watchers keep
// their own boxes. An unknown watcher or an unchanged screen gives an empty rectangle, described
// with no pieces.
RECT Framebuffer::TakeDirtyRect(int watcher, DrawnArea& how) {
    RECT r{0, 0, 0, 0};
    how.described = true;
    how.count = 0;
    if (watcher < 0 || static_cast<size_t>(watcher) >= watchers_.size()) return r;
    Dirty& d = watchers_[static_cast<size_t>(watcher)];
    if (d.r > d.l && d.b > d.t) {
        r = RECT{static_cast<SHORT>(d.l), static_cast<SHORT>(d.t), static_cast<SHORT>(d.r),
                 static_cast<SHORT>(d.b)};
        how.described = d.how.described;
        how.count = d.how.count;
        // Entries of how.pieces beyond the count keep whatever the caller had there, so readers
        // must stop at the count.
        std::copy_n(d.how.pieces, d.how.count, how.pieces);
    }
    d.l = d.t = d.r = d.b = 0;
    d.how.described = true;
    d.how.count = 0;
    return r;
}

bool DrawnArea::Covers(const RECT& rect) const {
    // Pieces that do not overlap, inside rect, cover it when their areas add up to its own
    // (the usual case: a picture and the strip it left).
    int64_t area = 0;
    // `apart` ends both loops at the first overlap. The area is then a partial sum, but it is not
    // used in that case.
    bool apart = true;
    for (int i = 0; i < count && apart; ++i) {
        const DrawnPiece& p = pieces[i];
        area += int64_t{p.r - p.l} * (p.b - p.t);
        for (int j = 0; j < i && apart; ++j) {
            const DrawnPiece& q = pieces[j];
            // Edges are half open, so pieces that merely touch count as apart: one ending at
            // column 96 and one starting at 96 share no pixel.
            apart = p.r <= q.l || q.r <= p.l || p.b <= q.t || q.b <= p.t;
        }
    }
    // For a 100 by 50 rectangle, a copy 96 wide and a strip 4 wide give 4800 + 200 = 5000, equal
    // to its area. This proof needs the pieces to lie inside rect, which DescribeInto checks
    // before calling.
    if (apart) return area == int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
    // Otherwise every pixel must come from a piece: the pieces' edges cut rect into cells,
    // and each cell must lie inside one of them.
    int xs[2 * kMaxPieces + 2], ys[2 * kMaxPieces + 2];
    // Two edges for each piece and two for the rectangle itself, which is the size the arrays were
    // given.
    int nx = 0, ny = 0;
    xs[nx++] = rect.left, xs[nx++] = rect.right;
    ys[ny++] = rect.top, ys[ny++] = rect.bottom;
    for (int i = 0; i < count; ++i) {
        const DrawnPiece& p = pieces[i];
        xs[nx++] = p.l, xs[nx++] = p.r;
        ys[ny++] = p.t, ys[ny++] = p.b;
    }
    // A handful of edges: sorted in place.
    auto sort = [](int* v, int n) {
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && v[j - 1] > v[j]; --j) std::swap(v[j - 1], v[j]);
    };
    sort(xs, nx);
    sort(ys, ny);
    // unique removes just neighbouring equals, so the sort has to come first. Dropping repeats
    // also means no cell has zero width or height.
    nx = static_cast<int>(std::unique(xs, xs + nx) - xs);
    ny = static_cast<int>(std::unique(ys, ys + ny) - ys);
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            bool covered = false;
            for (int k = 0; k < count && !covered; ++k) {
                const DrawnPiece& p = pieces[k];
                // All piece edges are among the cuts, so no edge runs through a cell and each is
                // wholly in or out of a piece. Pieces at columns 0 to 60 and 40 to 100 give cells
                // 0-40, 40-60 and 60-100, each inside one of them.
                covered = p.l <= xs[i] && xs[i + 1] <= p.r && p.t <= ys[j] && ys[j + 1] <= p.b;
            }
            if (!covered) return false;
        }
    return true;
}

// Turns the pieces into words that tell the drawing apart from others. Positions are taken
// relative to rect, so the same drawing elsewhere on the screen yields the same words. All
// refusals come before the first push, so on false `words` is unchanged.
bool DrawnArea::DescribeInto(const RECT& rect, std::vector<uint64_t>& words) const {
    if (!described || count == 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    for (int i = 0; i < count; ++i) {
        const DrawnPiece& p = pieces[i];
        if (p.l < rect.left || p.t < rect.top || p.r > rect.right || p.b > rect.bottom)
            return false;
    }
    if (!Covers(rect)) return false;
    auto pair = [](int a, int b) {
        // The inner cast to 32 bits keeps a negative value from spreading its sign over the other
        // half. pair(2, 3) is 0x200000003.
        return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
    };
    words.push_back(pair(rect.right - rect.left, rect.bottom - rect.top));
    for (int i = 0; i < count; ++i) {
        const DrawnPiece& p = pieces[i];
        // The low bit carries the kind, which also tells how many words follow the extent: one for
        // a fill, two for a copy. The shift loses nothing, as offsets inside rect are not
        // negative. A copy at offset (2, 3) gives 0x400000007.
        words.push_back(pair(p.l - rect.left, p.t - rect.top) << 1 |
                        (p.kind == DrawnPiece::Kind::Copy ? 1u : 0u));
        words.push_back(pair(p.r - rect.left, p.b - rect.top));
        if (p.kind == DrawnPiece::Kind::Fill) {
            words.push_back(p.rgb);
        } else {
            words.push_back(p.source);
            words.push_back(pair(p.sx, p.sy));
        }
    }
    return true;
}

// ------------------------------------------------------------------ mapping

int RoundDiv(int64_t num, int64_t den) {
    assert(den != 0);
    // The sign moves to the numerator so that the rounding below can take the divisor as positive.
    if (den < 0) num = -num, den = -den;
    // Rounds to nearest with halves away from zero: 7 / 2 becomes (14 + 2) / 4 = 4, and -7 / 2
    // becomes -4. Plain division would cut toward zero instead.
    int64_t q = num >= 0 ? (2 * num + den) / (2 * den) : -((2 * -num + den) / (2 * den));
    // Clamping to half the int range leaves room to add two results without overflow.
    return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN / 2, INT32_MAX / 2));
}

// Scales a length by the horizontal extents and drops the sign, since a mirrored mapping still has
// positive lengths. With vex 3 and wex 2, a length of 5 is 7.5 and becomes 8. wex must not be
// zero.
int MapLength(const DeviceContext& dc, int len) {
    int d = RoundDiv(static_cast<int64_t>(len) * dc.vex, dc.wex);
    return d < 0 ? -d : d;
}

// ------------------------------------------------------------------ Canvas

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
        // The overlapping moves below need at least one full move within the row; on a shorter one
        // they would reach past its ends.
        if (bytes < kMove) {
            std::memcpy(d, s, bytes);
            continue;
        }
        // One move at the start, then on from where the destination is aligned: a store
        // across two cache lines costs about two.
        Move first;
        // A copy of fixed size through a local lets the compiler use one unaligned load and store,
        // without assuming that the row starts on a vector boundary.
        __builtin_memcpy(&first, s, kMove);
        __builtin_memcpy(d, &first, kMove);
        // Steps to the first aligned destination byte. With 16-byte moves and an address 4 past a
        // boundary, `at` is 12: the first move wrote bytes 0 to 15 and the next starts at 12. An
        // aligned start gives 16.
        size_t at = kMove - (reinterpret_cast<uintptr_t>(d) & (kMove - 1));
        for (; at + kMove <= bytes; at += kMove) {
            Move m;
            __builtin_memcpy(&m, s + at, kMove);
            __builtin_memcpy(d + at, &m, kMove);
        }
        // For 40 bytes from an aligned start the loop stops at 32, and this move covers bytes 24
        // to 39. Bytes 24 to 31 are written twice with the same values, which holds because source
        // and destination do not overlap.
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

// The attribute allows AVX2 instructions in this function alone, with the loop inlined into it. It
// may run only after the processor check in CopyRows; elsewhere the instructions would fault.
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
    // The processor is asked once, at the first call, and the answer is kept.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return CopyRows32(dst, dstride, src, sstride, bytes, rows);
    CopyRows16(dst, dstride, src, sstride, bytes, rows);
#else
    for (int y = 0; y < rows; ++y, dst += dstride, src += sstride) std::memcpy(dst, src, bytes);
#endif
}

}  // namespace

Canvas::Canvas(Surface& s, Framebuffer* fb, int ox, int oy, std::span<const RECT> clips)
    : surface_(s), fb_(fb), ox_(ox), oy_(oy) {
    // Each clip is cut to the surface and empty ones are dropped. FillRect and CopyFrom write
    // through raw pointers with no further bounds test, so they depend on this.
    for (const RECT& r : clips) {
        int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
        int rr = std::min<int>(r.right, s.Width()), b = std::min<int>(r.bottom, s.Height());
        if (rr > l && b > t)
            clips_.push_back(RECT{static_cast<SHORT>(l), static_cast<SHORT>(t),
                                  static_cast<SHORT>(rr), static_cast<SHORT>(b)});
    }
}

// Pixels put one at a time are reported here as a single bounding box. The screen therefore learns
// of them when the canvas ends, while FillRect and CopyFrom report their pieces at once.
Canvas::~Canvas() {
    if (fb_ && wrote_) fb_->MarkDirty(bl_, bt_, br_, bb_);
}

bool Canvas::Visible(int dx, int dy) const {
    int sx = dx + ox_, sy = dy + oy_;
    for (const RECT& r : clips_)
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) return true;
    return false;
}

// Takes surface coordinates and tests no clip, so the caller must have done so. The right and
// bottom bounds are one past the pixel, to match the half-open rectangles of MarkDirty.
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
    // The colour is reduced once here because the stores below bypass Surface::Put; on a
    // monochrome surface an unreduced grey would otherwise end up in the plane.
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
        // One record for each clip actually filled, holding the stored colour and the cut
        // rectangle, so the description matches the pixels written.
        if (fb_) fb_->MarkFilled(x0, y0, x1, y1, stored);
    }
}

void Canvas::CopyFrom(const Surface& src, int sx, int sy, int dx, int dy, int dw, int dh) {
    // Where the source exists, in destination surface coordinates.
    const int ox = dx + ox_ - sx, oy = dy + oy_ - sy;  // dest = source + (ox, oy)
    // Limits the copy to where source pixels exist. With dx 10, sx -5 and no origin, source column
    // 0 lands on 15, so writing starts at 15 and columns 10 to 14 are left as they were.
    const int l = std::max(dx + ox_, ox), t = std::max(dy + oy_, oy);
    const int r = std::min(dx + ox_ + dw, ox + src.Width());
    const int b = std::min(dy + oy_ + dh, oy + src.Height());
    if (l >= r || t >= b) return;
    // Pixels move as they are, with no reduction to black and white, so source and destination
    // must keep the same kind of values.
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

// Inverting twice gives the old colour back. A pixel lying in two clips would thus come out
// unchanged, so the clip list has to be free of overlaps for this call.
void Canvas::InvertRect(int l, int t, int r, int b) {
    for (const RECT& c : clips_) {
        int x0 = std::max<int>(l + ox_, c.left), x1 = std::min<int>(r + ox_, c.right);
        int y0 = std::max<int>(t + oy_, c.top), y1 = std::min<int>(b + oy_, c.bottom);
        if (x1 <= x0 || y1 <= y0) continue;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) PutSurface(x, y, surface_.Get(x, y) ^ 0xFFFFFF);
    }
}

// Narrows the clips to a rectangle in device coordinates. It can only shrink them; if nothing
// remains, later clipped drawing on this canvas does nothing.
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
    // Clips are kept in surface coordinates, so the origin is taken off again to give them in
    // those of the drawing calls.
    for (const RECT& c : clips_)
        out.push_back(RECT{static_cast<SHORT>(c.left - ox_), static_cast<SHORT>(c.top - oy_),
                           static_cast<SHORT>(c.right - ox_), static_cast<SHORT>(c.bottom - oy_)});
    return out;
}

// ------------------------------------------------------------------ Impl

namespace {

std::unique_ptr<BrushObject> StockBrush(uint32_t rgb, bool hollow = false) {
    auto b = std::make_unique<BrushObject>();
    // The stock mark exempts an object from selection counts, from deletion and from the leak
    // count in Hold.
    b->stock = true;
    b->rgb = rgb;
    b->hollow = hollow;
    return b;
}

std::unique_ptr<PenObject> StockPen(int style, uint32_t rgb) {
    auto p = std::make_unique<PenObject>();
    p->stock = true;
    p->style = style;
    p->width = 0;  // one pixel whatever the mapping
    p->rgb = rgb;
    return p;
}

std::unique_ptr<FontObject> StockFont(int em, bool bold, bool mono) {
    auto f = std::make_unique<FontObject>();
    f->stock = true;
    f->spec.emPixels = em;
    f->spec.bold = bold;
    f->spec.mono = mono;
    return f;
}

// Stock object indices.
constexpr int kOemFixedFont = 10, kAnsiFixedFont = 11, kAnsiVarFont = 12, kSystemFont = 13,
              kDeviceDefaultFont = 14, kSystemFixedFont = 16;

}  // namespace

Gdi::Impl::Impl(System& s, Gdi& g) : sys(s), gdi(g), handles(s.handles()) {
    stock[WHITE_BRUSH] = Add(StockBrush(0xFFFFFF));
    stock[LTGRAY_BRUSH] = Add(StockBrush(0xC0C0C0));
    stock[GRAY_BRUSH] = Add(StockBrush(0x808080));
    stock[DKGRAY_BRUSH] = Add(StockBrush(0x404040));
    stock[BLACK_BRUSH] = Add(StockBrush(0x000000));
    stock[NULL_BRUSH] = Add(StockBrush(0, true));
    stock[WHITE_PEN] = Add(StockPen(PS_SOLID, 0xFFFFFF));
    stock[BLACK_PEN] = Add(StockPen(PS_SOLID, 0x000000));
    stock[NULL_PEN] = Add(StockPen(PS_NULL, 0));
    // The system font: a bold sans serif with a 16-pixel cell (a 14-pixel em), as the
    // era's VGA system font; the variable font is the 8-point dialog face.
    stock[kSystemFont] = Add(StockFont(14, true, false));
    // Two indices share one handle here. The slot copied from must be filled first, and the object
    // is added once, so it has a single owner in `objects`.
    stock[kDeviceDefaultFont] = stock[kSystemFont];
    stock[kAnsiVarFont] = Add(StockFont(11, false, false));
    stock[kOemFixedFont] = Add(StockFont(12, false, true));
    stock[kAnsiFixedFont] = stock[kOemFixedFont];
    stock[kSystemFixedFont] = Add(StockFont(14, false, true));
    auto bm = std::make_unique<BitmapObject>(1, 1, 0, true, 1);
    bm->stock = true;
    stockBitmap = Add(std::move(bm));
}

// The handle table was given bare pointers, so the handles are taken out before the members that
// own the objects are destroyed. Contexts in the spare list have handle 0 and are passed over.
Gdi::Impl::~Impl() {
    for (auto& dc : dcStore)
        if (dc->handle) sys.handles().Remove(dc->handle);
    for (auto& [h, obj] : objects) sys.handles().Remove(h);
}

uint16_t Gdi::Impl::Add(std::unique_ptr<GdiObject> obj) {
    uint16_t h = sys.handles().Add(obj->kind, obj.get());
    // On failure the unique_ptr still owns the object and frees it on return, so callers have
    // nothing to clean up. On success, moving the pointer into the map leaves the object at the
    // address the table holds.
    if (!h) {
        sys.trace().Diag("no free handle for a %s", KindName(obj->kind));
        return 0;
    }
    objects.emplace(h, std::move(obj));
    return h;
}

void Gdi::Impl::Free(uint16_t h) {
    // The handle goes first, so that at no moment does the table point at a destroyed object.
    sys.handles().Remove(h);
    objects.erase(h);
}

void Gdi::Impl::BadDc(HDC h, const char* api) const { sys.trace().Diag("%s: bad DC %04X", api, h); }

DeviceContext* Gdi::Impl::NewDc(DeviceContext::Type type) {
    if (spareDcs.empty()) {
        dcStore.push_back(std::make_unique<DeviceContext>());
        spareDcs.push_back(dcStore.back().get());
    }
    // The context leaves the spare list only after it has a handle; if none is free, it stays
    // there for the next call.
    DeviceContext* dc = spareDcs.back();
    uint16_t h = sys.handles().Add(Kind::DC, dc);
    if (!h) {
        sys.trace().Diag("no free handle for a dc");
        return nullptr;
    }
    spareDcs.pop_back();
    ++liveDcs;
    // A fresh state; the clip list keeps its storage for the next user.
    std::vector<RECT> clips = std::move(dc->clips);
    clips.clear();
    *dc = DeviceContext{};
    dc->clips = std::move(clips);
    dc->handle = h;
    dc->type = type;
    // The starting selections are stock objects and are not counted. No bitmap is chosen here:
    // ApiCreateCompatibleDC puts one into a memory context.
    dc->pen = stock[BLACK_PEN];
    dc->brush = stock[WHITE_BRUSH];
    dc->font = stock[kSystemFont];
    return dc;
}

// Undoes what selecting did, then returns the context to the spare list. Without the count going
// down, ApiDeleteObject would refuse those objects for good.
void Gdi::Impl::DropDc(DeviceContext& dc) {
    // What NewDc put in (stock objects, never counted) needs no lookup.
    const HGDIOBJ held[] = {dc.pen, dc.brush, dc.font, dc.bitmap};
    const HGDIOBJ initial[] = {stock[BLACK_PEN], stock[WHITE_BRUSH], stock[kSystemFont],
                               stockBitmap};
    for (size_t i = 0; i < std::size(held); ++i) {
        if (held[i] == initial[i]) continue;
        if (GdiObject* obj = Any(held[i])) {
            // Stock objects chosen later than the initial ones also get here; their count is 0,
            // and the test keeps it from going negative. Clearing selectedInto lets the bitmap be
            // selected into another context.
            if (obj->selections > 0) --obj->selections;
            if (obj->kind == Kind::Bitmap) static_cast<BitmapObject*>(obj)->selectedInto = 0;
        }
    }
    handles.Remove(dc.handle);
    // A zero handle marks the context as spare, which the destructor relies on. The object itself
    // stays allocated in dcStore.
    dc.handle = 0;
    --liveDcs;
    spareDcs.push_back(&dc);
}

GdiObject* Gdi::Impl::SelectInto(HGDIOBJ* slot, HGDIOBJ obj, GdiObject* now) {
    // The old object is counted down before the new one is counted up, so selecting the same brush
    // again goes 1, 0, 1 and ends unchanged. The old object is returned because a bitmap needs its
    // selectedInto cleared as well.
    GdiObject* old = Any(*slot);
    // Stock objects are shared by the system and never counted.
    if (old && !old->stock && old->selections > 0) --old->selections;
    if (now && !now->stock) ++now->selections;
    *slot = obj;
    return old;
}

Surface& Gdi::Impl::Target(const DeviceContext& dc, int* ox, int* oy) const {
    if (dc.type == DeviceContext::Type::Screen) {
        *ox = dc.origin.x, *oy = dc.origin.y;
        return gdi.Screen().surface();
    }
    auto* bm = Get<BitmapObject>(dc.bitmap, Kind::Bitmap);
    assert(bm && "a memory DC always holds a bitmap");
    *ox = 0, *oy = 0;
    return bm->surface;
}

Canvas Gdi::Impl::CanvasFor(DeviceContext& dc) {
    int ox, oy;
    Surface& s = Target(dc, &ox, &oy);
    if (dc.type == DeviceContext::Type::Screen) return Canvas(s, &gdi.Screen(), ox, oy, dc.clips);
    // A memory bitmap has one clip, its whole area, and no framebuffer, so drawing into it marks
    // nothing dirty. `whole` may end with this function because Canvas copies its clips.
    const RECT whole{0, 0, static_cast<SHORT>(s.Width()), static_cast<SHORT>(s.Height())};
    return Canvas(s, nullptr, 0, 0, std::span<const RECT>(&whole, 1));
}

bool Gdi::Impl::TargetMono(const DeviceContext& dc) const {
    if (dc.type == DeviceContext::Type::Screen) return false;
    auto* bm = Get<BitmapObject>(dc.bitmap, Kind::Bitmap);
    return bm && bm->surface.Mono();
}

bool Gdi::Impl::BrushColor(HBRUSH br, uint32_t* rgb, const char* api) const {
    // Values 1..21 stand for a system colour (its index plus one), as class backgrounds do.
    if (br >= 1 && br <= COLOR_BTNHIGHLIGHT + 1) {
        *rgb = PixelFromColorRef(::GetSysColor(static_cast<SHORT>(br - 1)));
        return true;
    }
    // False means there is nothing to paint with, either because the handle is bad or because the
    // brush is hollow. Just the first is traced, and only when `api` is given; *rgb is untouched
    // in both.
    auto* b = Get<BrushObject>(br, Kind::Brush);
    if (!b) {
        if (api) sys.trace().Diag("%s: bad brush %04X", api, br);
        return false;
    }
    if (b->hollow) return false;
    *rgb = b->rgb;
    return true;
}

HANDLE Gdi::Impl::AddIcon(std::unique_ptr<IconObject> icon) {
    uint16_t h = sys.handles().Add(icon->kind, icon.get());
    if (!h) {
        sys.trace().Diag("no free handle for a %s", KindName(icon->kind));
        return 0;
    }
    objects.emplace(h, std::move(icon));
    return h;
}

// ------------------------------------------------------------------ Gdi

Gdi::Gdi(System& sys)
    : sys_(sys),
      screen_(std::make_unique<Framebuffer>(sys.config().screenWidth, sys.config().screenHeight)),
      impl_(std::make_unique<Impl>(sys, *this)) {}

Gdi::~Gdi() = default;

void Gdi::Hold(Holdings& h) const {
    // Adds to the caller's counts instead of setting them. Stock objects, icons and cursors are
    // left out.
    h.dcs += impl_->liveDcs;
    for (const auto& [handle, obj] : impl_->objects) {
        if (obj->stock) continue;
        if (obj->kind == Kind::Bitmap || obj->kind == Kind::Brush || obj->kind == Kind::Pen ||
            obj->kind == Kind::Font)
            ++h.gdiObjects;
    }
}

uint32_t Gdi::ScreenPixel(int x, int y) const {
    // A point off the screen reads as 0, which is also black, so the result alone does not tell
    // the two apart.
    if (!screen_->surface().Contains(x, y)) return 0;
    return screen_->Pixel(x, y);
}

HDC Gdi::CreateWindowDC(HWND owner, POINT originOnScreen,
                        const std::vector<RECT>& clipScreenRects) {
    DeviceContext* dc = impl_->NewDc(DeviceContext::Type::Screen);
    if (!dc) return 0;
    dc->owner = owner;
    dc->origin = originOnScreen;
    // Assigning the rectangles reuses the storage NewDc kept from the context's last user, so a
    // clip list of similar size needs no allocation.
    dc->clips.assign(clipScreenRects.begin(), clipScreenRects.end());
    return dc->handle;
}

HWND Gdi::DcWindow(HDC hdc) const {
    DeviceContext* dc = impl_->Dc(hdc, nullptr);
    return dc && dc->type == DeviceContext::Type::Screen ? dc->owner : 0;
}

bool Gdi::SetDcClip(HDC hdc, std::vector<RECT> clipScreenRects) {
    DeviceContext* dc = impl_->Dc(hdc, "SetDcClip");
    if (!dc || dc->type != DeviceContext::Type::Screen) return false;
    // Takes effect at the next CanvasFor; a canvas that already exists keeps the clips it copied.
    dc->clips = std::move(clipScreenRects);
    return true;
}

HBITMAP Gdi::CreateBitmap32(int width, int height, uint32_t fill, int bitsPerPixel) {
    // The limit bounds one bitmap to 4096 * 4096 * 4 bytes, 64 MB, and keeps both sides within the
    // SHORT fields that ApiGetObject fills.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        sys_.trace().Diag("CreateBitmap: bad size %dx%d", width, height);
        return 0;
    }
    return impl_->Add(
        std::make_unique<BitmapObject>(width, height, fill, bitsPerPixel == 1, bitsPerPixel));
}

const std::vector<uint32_t>* Gdi::BitmapPalette(HBITMAP hbm) const {
    auto* bm = impl_->Get<BitmapObject>(hbm, Kind::Bitmap);
    return bm ? &bm->palette : nullptr;
}

const Surface* Gdi::BitmapSurface(HBITMAP hbm) const {
    auto* bm = impl_->Get<BitmapObject>(hbm, Kind::Bitmap);
    return bm ? &bm->surface : nullptr;
}

HBITMAP Gdi::CreateBitmapFromDib(const uint8_t* data, size_t size) {
    DibImage img;
    std::string why;
    if (!ParseDib(data, size, 1, &img, nullptr, &why)) {
        sys_.trace().Diag("bitmap image refused: %s", why.c_str());
        return 0;
    }
    // The surface is a colour one whatever the depth of the image; bitsPerPixel is kept beside it
    // for ApiGetObject and ApiCreateCompatibleBitmap.
    auto bm = std::make_unique<BitmapObject>(img.width, img.height, 0, false, img.bitsPerPixel);
    // The image is 0x00RRGGBB already, as a colour surface keeps it.
    std::copy(img.pixels.begin(), img.pixels.end(), bm->surface.MutablePixels());
    bm->palette = std::move(img.palette);
    return impl_->Add(std::move(bm));
}

HICON Gdi::CreateIconFromImage(const uint8_t* data, size_t size) {
    std::string why;
    auto icon = ParseIconImage(data, size, Kind::Icon, &why);
    if (!icon) {
        sys_.trace().Diag("icon image refused: %s", why.c_str());
        return 0;
    }
    icon->stock = true;  // resource icons live as long as the module; not a leak
    return impl_->AddIcon(std::move(icon));
}

HCURSOR Gdi::CreateCursorFromImage(const uint8_t* data, size_t size) {
    std::string why;
    auto cur = ParseIconImage(data, size, Kind::Cursor, &why);
    if (!cur) {
        sys_.trace().Diag("cursor image refused: %s", why.c_str());
        return 0;
    }
    cur->stock = true;
    return impl_->AddIcon(std::move(cur));
}

// Made on first request and then served from the cache by id. The stock mark makes ApiDeleteObject
// leave it alone, so the cached handle stays usable. Failures are not stored, and the next call
// tries again.
HICON Gdi::SystemIcon(WORD id) {
    auto it = impl_->systemIcons.find(id);
    if (it != impl_->systemIcons.end()) return it->second;
    auto icon = MakeSystemIcon(id);
    if (!icon) return 0;
    icon->stock = true;
    HANDLE h = impl_->AddIcon(std::move(icon));
    if (h) impl_->systemIcons[id] = h;
    return h;
}

HCURSOR Gdi::SystemCursor(WORD id) {
    // Cursors have a map of their own, so a cursor and an icon with the same id do not collide.
    auto it = impl_->systemCursors.find(id);
    if (it != impl_->systemCursors.end()) return it->second;
    auto cur = MakeSystemCursor(id);
    if (!cur) return 0;
    cur->stock = true;
    HANDLE h = impl_->AddIcon(std::move(cur));
    if (h) impl_->systemCursors[id] = h;
    return h;
}

bool Gdi::IconArgb(HANDLE iconOrCursor, std::vector<uint32_t>* argb, int* width,
                   int* height) const {
    const IconObject* icon = impl_->Get<IconObject>(iconOrCursor, Kind::Icon);
    if (!icon) icon = impl_->Get<IconObject>(iconOrCursor, Kind::Cursor);
    if (!icon) return false;
    const Surface& img = icon->image;
    *width = img.Width();
    *height = img.Height();
    // Starting from 0 makes each pixel transparent; the loop writes only those that show, with
    // full alpha.
    argb->assign(static_cast<size_t>(img.Width()) * img.Height(), 0);
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const size_t i = static_cast<size_t>(y) * img.Width() + x;
            const uint32_t rgb = img.Get(x, y) & 0xFFFFFF;
            // A kept screen pixel with a black image is a hole; with any other colour the
            // screen would be inverted there, which a picture can only show as that colour.
            if (icon->mask[i] == 0 || rgb != 0) (*argb)[i] = 0xFF000000u | rgb;
        }
    return true;
}

bool Gdi::CursorHotSpot(HCURSOR hc, POINT* hot) const {
    if (auto* c = impl_->Get<IconObject>(hc, Kind::Cursor)) {
        *hot = c->hot;
        return true;
    }
    if (impl_->Get<IconObject>(hc, Kind::Icon)) {
        *hot = POINT{0, 0};
        return true;
    }
    return false;
}

bool Gdi::DrawIconOnSurface(Surface& target, int x, int y, HANDLE iconOrCursor) const {
    auto* icon = impl_->Get<IconObject>(iconOrCursor, Kind::Icon);
    if (!icon) icon = impl_->Get<IconObject>(iconOrCursor, Kind::Cursor);
    if (!icon) return false;
    const RECT whole{0, 0, static_cast<SHORT>(target.Width()), static_cast<SHORT>(target.Height())};
    // No framebuffer is passed, so nothing is marked dirty. If the target is the screen's surface,
    // the caller has to report the change.
    Canvas c(target, nullptr, 0, 0, std::span<const RECT>(&whole, 1));
    ApplyIcon(c, *icon, x, y);
    return true;
}

bool Gdi::HasFontFiles() const { return impl_->fonts.HasFiles(); }

int Gdi::SaveBits(const RECT& r) {
    int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
    int rr = std::min<int>(r.right, screen_->Width()),
        b = std::min<int>(r.bottom, screen_->Height());
    // A rectangle wholly off the screen would have a negative width or height, which turns huge as
    // a size_t below. It becomes empty instead and still gets an id, so the caller needs no
    // special case.
    if (rr < l) rr = l;
    if (b < t) b = t;
    const RECT rect{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(rr),
                    static_cast<SHORT>(b)};
    const int id = impl_->nextSaveId++;
    // The same rectangle of a screen that has not changed since it was saved last (a window
    // shown over the desktop just kept) shares those pixels.
    if (auto last = impl_->lastSaved.lock();
        last && last->version == screen_->Version() && last->rect.left == rect.left &&
        last->rect.top == rect.top && last->rect.right == rect.right &&
        last->rect.bottom == rect.bottom) {
        // Both ids now own the same pixels, which live until the last one is dropped. lastSaved
        // itself does not keep them alive: it is locked first and may come back empty.
        impl_->saved.emplace(id, std::move(last));
        return id;
    }
    auto s = std::make_shared<SavedPixels>();
    s->rect = rect;
    s->version = screen_->Version();
    const size_t w = static_cast<size_t>(rr - l), bytes = w * sizeof(uint32_t);
    const uint32_t* from = screen_->Pixels();
    auto row = [&](int y) { return from + static_cast<size_t>(y) * screen_->Width() + l; };
    // One pass finds the distinct rows, a second copies them into storage taken at its size.
    s->rowAt.resize(static_cast<size_t>(b - t));
    uint32_t distinct = 0;
    for (int y = t; y < b; ++y) {
        // Only neighbouring equal rows share storage. Rows A, A, B get indices 0, 0, 1 and store
        // two rows, while A, B, A stores three. Plain backgrounds shrink to a few rows this way.
        if (y == t || std::memcmp(row(y), row(y - 1), bytes) != 0) ++distinct;
        s->rowAt[static_cast<size_t>(y - t)] = distinct - 1;
    }
    s->rows = PixelBlock(distinct * w, PixelBlock::Start::Overwrite);
    // A window without width saves no pixels (and rows has no data to copy into).
    if (bytes)
        for (int y = t; y < b; ++y) {
            const size_t k = static_cast<size_t>(y - t);
            // Copies the first row of each run; the others have the same index and would write the
            // same bytes again.
            if (k == 0 || s->rowAt[k] != s->rowAt[k - 1])
                std::memcpy(s->rows.data() + s->rowAt[k] * w, row(y), bytes);
        }
    // This has to come before the move on the next line, which empties `s`.
    impl_->lastSaved = s;
    impl_->saved.emplace(id, std::move(s));
    return id;
}

// Copies back the part of r that was saved, in screen coordinates, and keeps the entry for further
// calls. False means an unknown id; no overlap is still true, with nothing written.
bool Gdi::PutBackBits(int id, const RECT& r) {
    auto it = impl_->saved.find(id);
    if (it == impl_->saved.end()) return false;
    const SavedPixels& s = *it->second;
    const int l = std::max<int>(r.left, s.rect.left), t = std::max<int>(r.top, s.rect.top);
    const int rr = std::min<int>(r.right, s.rect.right), b = std::min<int>(r.bottom, s.rect.bottom);
    if (rr <= l || b <= t) return true;
    // The saved pixels came from this screen, so they are stored values already.
    const size_t w = static_cast<size_t>(s.rect.right - s.rect.left);
    uint32_t* to = screen_->surface().MutablePixels();
    // Rows are found through rowAt: with a saved top of 100, screen row 103 looks up rowAt[3] for
    // its place in the packed rows. Writes stay on the screen because SaveBits cut the saved
    // rectangle to it.
    for (int y = t; y < b; ++y)
        std::memcpy(
            to + static_cast<size_t>(y) * screen_->Width() + l,
            s.rows.data() + s.rowAt[static_cast<size_t>(y - s.rect.top)] * w + (l - s.rect.left),
            static_cast<size_t>(rr - l) * sizeof(uint32_t));
    screen_->MarkDirty(l, t, rr, b);
    return true;
}

bool Gdi::RestoreBits(int id) {
    auto it = impl_->saved.find(id);
    if (it == impl_->saved.end()) return false;
    // The entry is erased after its pixels are back, as PutBackBits looks it up by id. It does not
    // change the map, so `it` is still valid.
    PutBackBits(id, it->second->rect);
    impl_->saved.erase(it);
    return true;
}

void Gdi::DiscardBits(int id) { impl_->saved.erase(id); }

// ------------------------------------------------------------------ DCs and objects (API)

SHORT Gdi::ApiReleaseDC(HWND hwnd, HDC hdc) {
    DeviceContext* dc = impl_->Dc(hdc, "ReleaseDC");
    if (!dc) return 0;
    // The window must match the one given at creation. A mismatch or a memory context is traced
    // and refused, and the context stays live.
    if (dc->type != DeviceContext::Type::Screen || dc->owner != hwnd) {
        sys_.trace().Diag("ReleaseDC: DC %04X is not a DC of window %04X", hdc, hwnd);
        return 0;
    }
    impl_->DropDc(*dc);
    return 1;
}

HDC Gdi::ApiCreateCompatibleDC(HDC hdc) {
    // The given context is merely checked, and 0 is accepted as well. Nothing is taken from it, so
    // the new context starts the same in either case.
    if (hdc != 0 && !impl_->Dc(hdc, "CreateCompatibleDC")) return 0;
    DeviceContext* dc = impl_->NewDc(DeviceContext::Type::Memory);
    if (!dc) return 0;
    // A fresh memory DC holds the shared 1×1 monochrome bitmap.
    dc->bitmap = impl_->stockBitmap;
    return dc->handle;
}

BOOL Gdi::ApiDeleteDC(HDC hdc) {
    DeviceContext* dc = impl_->Dc(hdc, "DeleteDC");
    if (!dc) return FALSE;
    if (dc->type != DeviceContext::Type::Memory) {
        sys_.trace().Diag("DeleteDC: DC %04X came from GetDC; release it with ReleaseDC", hdc);
        return FALSE;
    }
    impl_->DropDc(*dc);
    return TRUE;
}

HGDIOBJ Gdi::ApiSelectObject(HDC hdc, HGDIOBJ obj) {
    DeviceContext* dc = impl_->Dc(hdc, "SelectObject");
    if (!dc) return 0;
    GdiObject* o = impl_->Any(obj);
    if (!o) {
        sys_.trace().Diag("SelectObject: bad object %04X", obj);
        return 0;
    }
    // The object's kind picks the slot. The result is the handle that was there before, which the
    // caller can select again to restore the context.
    switch (o->kind) {
        case Kind::Bitmap: {
            auto* bm = static_cast<BitmapObject*>(o);
            if (dc->type != DeviceContext::Type::Memory) {
                sys_.trace().Diag("SelectObject: bitmap %04X into a screen DC", obj);
                return 0;
            }
            // Selecting the bitmap already held must succeed here; the next test would otherwise
            // refuse it for being selected into this very context.
            if (obj == dc->bitmap) return obj;
            // A bitmap may be in one context at a time. The stock bitmap is exempt, because each
            // fresh memory context holds it.
            if (!bm->stock && bm->selectedInto != 0) {
                sys_.trace().Diag("SelectObject: bitmap %04X is selected into DC %04X", obj,
                                  bm->selectedInto);
                return 0;
            }
            HBITMAP old = dc->bitmap;
            // A bitmap slot holds only bitmaps.
            if (GdiObject* ob = impl_->SelectInto(&dc->bitmap, obj, o))
                static_cast<BitmapObject*>(ob)->selectedInto = 0;
            if (!bm->stock) bm->selectedInto = hdc;
            return old;
        }
        case Kind::Brush: {
            HBRUSH old = dc->brush;
            impl_->SelectInto(&dc->brush, obj, o);
            return old;
        }
        case Kind::Pen: {
            HPEN old = dc->pen;
            impl_->SelectInto(&dc->pen, obj, o);
            return old;
        }
        case Kind::Font: {
            HFONT old = dc->font;
            impl_->SelectInto(&dc->font, obj, o);
            return old;
        }
        default:
            // Icons and cursors have no slot in a context.
            return 0;
    }
}

BOOL Gdi::ApiDeleteObject(HGDIOBJ obj) {
    GdiObject* o = impl_->Any(obj);
    if (!o) {
        sys_.trace().Diag("DeleteObject: bad object %04X", obj);
        return FALSE;
    }
    // Stock objects belong to the system: deleting one is allowed and does nothing.
    if (o->stock) return TRUE;
    // Freeing a selected object would leave the context holding a dead handle, so the caller must
    // first select something else or drop the context.
    if (o->selections > 0) {
        sys_.trace().Diag("DeleteObject: %s %04X is still selected into a DC", KindName(o->kind),
                          obj);
        return FALSE;
    }
    impl_->Free(obj);
    return TRUE;
}

HGDIOBJ Gdi::ApiGetStockObject(SHORT index) {
    // An index may be in range and still have no object, such as 15, which the Impl constructor
    // does not fill.
    if (index < 0 || index >= static_cast<SHORT>(std::size(impl_->stock)) ||
        impl_->stock[index] == 0) {
        sys_.trace().Diag("GetStockObject: no stock object %d", index);
        return 0;
    }
    return impl_->stock[index];
}

SHORT Gdi::ApiGetObject(HGDIOBJ obj, SHORT cb, LPVOID out) {
    auto* bm = impl_->Get<BitmapObject>(obj, Kind::Bitmap);
    if (!bm) {
        if (impl_->Any(obj))
            sys_.trace().Diag("GetObject: only bitmaps are described (%04X)", obj);
        else
            sys_.trace().Diag("GetObject: bad object %04X", obj);
        return 0;
    }
    if (cb <= 0 || !out) return 0;
    // The row size rounds up to 16-bit words: 17 pixels at 1 bit give (17 + 15) / 16 * 2 = 4
    // bytes, and 3 pixels at 32 bits give 12.
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = static_cast<SHORT>(bm->surface.Width());
    b.bmHeight = static_cast<SHORT>(bm->surface.Height());
    // Rows of device bitmaps are whole words, as the platform kept them.
    b.bmWidthBytes = static_cast<SHORT>((bm->surface.Width() * bm->bitsPerPixel + 15) / 16 * 2);
    b.bmPlanes = 1;
    b.bmBitsPixel = static_cast<BYTE>(bm->bitsPerPixel);
    b.bmBits = nullptr;
    // The whole record, the common case, is a copy of known size (no library call).
    if (static_cast<size_t>(cb) >= sizeof b) {
        std::memcpy(out, &b, sizeof b);
        return static_cast<SHORT>(sizeof b);
    }
    // A shorter buffer gets the first cb bytes of the record, and the result is the number of
    // bytes written.
    std::memcpy(out, &b, static_cast<size_t>(cb));
    return cb;
}

HBITMAP Gdi::ApiCreateCompatibleBitmap(HDC hdc, SHORT w, SHORT h) {
    DeviceContext* dc = impl_->Dc(hdc, "CreateCompatibleBitmap");
    if (!dc) return 0;
    // This depth stands for screen contexts. The size is not checked here: CreateBitmap32 refuses
    // zero and negative sides.
    int bpp = 32;
    // Compatible with a memory DC means the format of its bitmap: a fresh memory DC gives a
    // monochrome bitmap, as on the old platform.
    if (dc->type == DeviceContext::Type::Memory)
        if (auto* bm = impl_->Get<BitmapObject>(dc->bitmap, Kind::Bitmap))
            bpp = bm->surface.Mono() ? 1 : bm->bitsPerPixel;
    return CreateBitmap32(w, h, 0, bpp);
}

HBRUSH Gdi::ApiCreateSolidBrush(COLORREF c) {
    auto b = std::make_unique<BrushObject>();
    b->rgb = PixelFromColorRef(c & 0xFFFFFF);
    return impl_->Add(std::move(b));
}

HPEN Gdi::ApiCreatePen(SHORT style, SHORT width, COLORREF c) {
    // The styles given as bare numbers are accepted too, but the pen made for them is stored as
    // PS_SOLID.
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL &&
        style != 3 && style != 4 && style != 6) {
        sys_.trace().Diag("CreatePen: bad style %d", style);
        return 0;
    }
    auto p = std::make_unique<PenObject>();
    // Styled pens are one pixel wide, as on the old platform; other styles draw solid here.
    p->style = (style == PS_DASH || style == PS_DOT || style == PS_NULL) ? style : PS_SOLID;
    // A negative width becomes 0, the value StockPen uses for one pixel whatever the mapping.
    p->width = (p->style == PS_DASH || p->style == PS_DOT) ? 1 : std::max<int>(width, 0);
    p->rgb = PixelFromColorRef(c & 0xFFFFFF);
    return impl_->Add(std::move(p));
}

}  // namespace zp
