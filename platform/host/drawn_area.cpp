// drawn_area.cpp — how the screen's changed area came to be, kept as the screen tells it.
#include "host/drawn_area.h"

#include <algorithm>
#include <memory>

namespace zp {

// ------------------------------------------------------------------ the watcher

void DrawnAreaWatcher::Changed(int l, int t, int r, int b) {
    area_.Changed(l, t, r, b);
    // One write told without its fill or copy details spoils the description of the whole area
    // until the next Take. Pieces already kept stay in the array, but SameAs and DescribeInto
    // refuse an undescribed area.
    how_.described = false;
}

void DrawnAreaWatcher::Filled(int l, int t, int r, int b, uint32_t stored) {
    DrawnPiece p;
    p.kind = DrawnPiece::Kind::Fill;
    p.l = l, p.t = t, p.r = r, p.b = b;
    p.rgb = stored;
    Add(p);
}

void DrawnAreaWatcher::Copied(int l, int t, int r, int b, const Surface& from, int sx, int sy) {
    DrawnPiece p;
    p.kind = DrawnPiece::Kind::Copy;
    p.l = l, p.t = t, p.r = r, p.b = b;
    // The source is kept as numbers, not as a pointer, so a piece can be compared after the
    // surface has changed or gone.
    p.source = from.Serial();
    p.sourceVersion = from.PixelsVersion();
    p.sx = sx, p.sy = sy;
    Add(p);
}

void DrawnAreaWatcher::Add(const DrawnPiece& piece) {
    // The rectangle grows before either early return, so Take reports the full area even when the
    // pieces are given up.
    area_.Changed(piece.l, piece.t, piece.r, piece.b);
    if (!how_.described) return;
    // With eight pieces kept, a ninth ends the description instead of writing past the array.
    if (how_.count == DrawnArea::kMaxPieces) {
        how_.described = false;
        return;
    }
    how_.pieces[how_.count++] = piece;
}

RECT DrawnAreaWatcher::Take(DrawnArea& how) {
    const RECT r = area_.Take();
    how.rect = r;
    how.described = true;
    how.count = 0;
    // An empty area is handed out as described with no pieces, whatever how_ holds; DescribeInto
    // still refuses it because count is 0.
    if (r.right > r.left) {
        how.described = how_.described;
        how.count = how_.count;
        std::copy_n(how_.pieces, how_.count, how.pieces);
    }
    how_.described = true;
    how_.count = 0;
    return r;
}

DrawnAreaWatcher& WatchHowDrawn(Framebuffer& screen) {
    auto watcher = std::make_unique<DrawnAreaWatcher>();
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the object
    // where it is.
    DrawnAreaWatcher& kept = *watcher;
    screen.Watch(std::move(watcher));
    return kept;
}

// ------------------------------------------------------------------ the words of an area

bool DrawnArea::Covers(const RECT& rect) const {
    // Pieces that do not overlap, inside rect, cover it when their areas add up to its own
    // (the usual case: a picture and the strip it left).
    int64_t area = 0;
    bool apart = true;
    for (int i = 0; i < count && apart; ++i) {
        const DrawnPiece& p = pieces[i];
        area += int64_t{p.r - p.l} * (p.b - p.t);
        for (int j = 0; j < i && apart; ++j) {
            const DrawnPiece& q = pieces[j];
            // Edges are half-open, so pieces that merely touch, such as 0..98 and 98..100, count
            // as apart.
            apart = p.r <= q.l || q.r <= p.l || p.b <= q.t || q.b <= p.t;
        }
    }
    // For a 100 x 50 rect, a 98 x 50 picture and a 2 x 50 strip give 4900 + 100 = 5000, so it is
    // covered. This holds only because DescribeInto has already refused pieces that reach outside
    // rect.
    if (apart) return area == int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
    // Otherwise every pixel must come from a piece: the pieces' edges cut rect into cells,
    // and each cell must lie inside one of them.
    int xs[2 * kMaxPieces + 2], ys[2 * kMaxPieces + 2];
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
    // std::unique drops only neighbouring repeats, hence the sort first.
    nx = static_cast<int>(std::unique(xs, xs + nx) - xs);
    ny = static_cast<int>(std::unique(ys, ys + ny) - ys);
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            bool covered = false;
            for (int k = 0; k < count && !covered; ++k) {
                const DrawnPiece& p = pieces[k];
                // No piece's edge runs through the inside of a cell, so one piece holds it whole
                // or not at all. Pieces 0..6 and 4..10 cut 0..10 into 0..4, 4..6 and 6..10.
                covered = p.l <= xs[i] && xs[i + 1] <= p.r && p.t <= ys[j] && ys[j + 1] <= p.b;
            }
            if (!covered) return false;
        }
    return true;
}

bool DrawnArea::SameAs(const DrawnArea& other) const {
    const RECT& otherRect = other.rect;
    if (!described || !other.described || count != other.count ||
        rect.right - rect.left != otherRect.right - otherRect.left ||
        rect.bottom - rect.top != otherRect.bottom - otherRect.top)
        return false;
    // If the rectangle moved from left 10 to 13, dx is 3, and a piece at 12 must now be at 15.
    // Pieces are compared in drawing order, since a later one may overlap an earlier one.
    const int dx = rect.left - otherRect.left, dy = rect.top - otherRect.top;
    for (int i = 0; i < count; ++i) {
        const DrawnPiece& p = pieces[i];
        const DrawnPiece& q = other.pieces[i];
        if (p.kind != q.kind || p.l != q.l + dx || p.t != q.t + dy || p.r != q.r + dx ||
            p.b != q.b + dy)
            return false;
        if (p.kind == DrawnPiece::Kind::Fill
                ? p.rgb != q.rgb
                : p.source != q.source || p.sourceVersion != q.sourceVersion || p.sx != q.sx ||
                      p.sy != q.sy)
            return false;
    }
    return true;
}

bool DrawnArea::DescribeInto(const RECT& rect, std::vector<uint64_t>& words) const {
    if (!described || count == 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    for (int i = 0; i < count; ++i) {
        const DrawnPiece& p = pieces[i];
        if (p.l < rect.left || p.t < rect.top || p.r > rect.right || p.b > rect.bottom)
            return false;
    }
    // Every refusal comes before the first push_back, which keeps words untouched on false.
    if (!Covers(rect)) return false;
    auto pair = [](int a, int b) {
        // The low half goes through uint32_t so that a negative b cannot spread its sign over a.
        return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
    };
    words.push_back(pair(rect.right - rect.left, rect.bottom - rect.top));
    for (int i = 0; i < count; ++i) {
        const DrawnPiece& p = pieces[i];
        // Offsets are not negative here, so the shift loses no bit. The freed low bit tells
        // whether one word (Fill) or three (Copy) follow the corners: a Copy at offset (2, 3)
        // gives 0x400000007.
        words.push_back(pair(p.l - rect.left, p.t - rect.top) << 1 |
                        (p.kind == DrawnPiece::Kind::Copy ? 1u : 0u));
        words.push_back(pair(p.r - rect.left, p.b - rect.top));
        if (p.kind == DrawnPiece::Kind::Fill) {
            words.push_back(p.rgb);
        } else {
            words.push_back(p.source);
            words.push_back(p.sourceVersion);
            words.push_back(pair(p.sx, p.sy));
        }
    }
    return true;
}

}  // namespace zp
