// raster.cpp — turning lines and polygons into pixels on a canvas.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "gdi/gdi_internal.h"

namespace zp {

namespace {

// Pixels of the dash patterns, on then off (one pixel wide pens only).
constexpr int kDashOn = 18, kDashOff = 6;
constexpr int kDotOn = 3, kDotOff = 3;

void Stamp(Canvas& c, int x, int y, int width, uint32_t rgb) {
    if (width <= 1) {
        c.Put(x, y, rgb);
        return;
    }
    int x0 = x - (width - 1) / 2, y0 = y - (width - 1) / 2;
    c.FillRect(x0, y0, x0 + width, y0 + width, rgb);
}

int CeilDiv(int64_t num, int64_t den) {  // den > 0
    int64_t q = num / den;
    if (num % den != 0 && num > 0) ++q;
    return static_cast<int>(q);
}

}  // namespace

void RasterLine(Canvas& c, DPoint p0, DPoint p1, const PenObject& pen, int width, uint32_t bk,
                bool opaqueBk, int* dashPhase) {
    if (pen.style == PS_NULL) return;
    int on = 0, off = 0;
    if (pen.style == PS_DASH) on = kDashOn, off = kDashOff;
    if (pen.style == PS_DOT) on = kDotOn, off = kDotOff;
    // 64-bit steps: a scaled mapping can put the ends a billion pixels apart.
    const int64_t dx = std::abs(static_cast<int64_t>(p1.x) - p0.x);
    const int64_t dy = -std::abs(static_cast<int64_t>(p1.y) - p0.y);
    const int sx = p0.x < p1.x ? 1 : -1, sy = p0.y < p1.y ? 1 : -1;
    int64_t err = dx + dy;
    int x = p0.x, y = p0.y;
    int phase = dashPhase ? *dashPhase : 0;
    // x and y only ever move towards the end: once past the clip's far side nothing more
    // can show, and the rest of a line running off the surface is not walked.
    int cl = 0, ct = 0, cr = -1, cb = -1;
    for (const RECT& r : c.DeviceClips()) {
        if (cr < cl) cl = r.left, ct = r.top, cr = r.right, cb = r.bottom;
        cl = std::min<int>(cl, r.left), ct = std::min<int>(ct, r.top);
        cr = std::max<int>(cr, r.right), cb = std::max<int>(cb, r.bottom);
    }
    if (cr < cl) return;
    cl -= width, ct -= width, cr += width, cb += width;
    while (x != p1.x || y != p1.y) {  // the end point itself is left out
        if ((sx > 0 ? x > cr : x < cl) || (sy > 0 ? y > cb : y < ct)) {
            // The steps left, one a pixel of the longer axis, still count for the dashes.
            const int64_t left = std::max(std::abs(static_cast<int64_t>(p1.x) - x),
                                          std::abs(static_cast<int64_t>(p1.y) - y));
            if (on) phase = static_cast<int>((phase + left) % (on + off));
            break;
        }
        bool ink = on == 0 || phase % (on + off) < on;
        if (ink)
            Stamp(c, x, y, width, pen.rgb);
        else if (opaqueBk)
            c.Put(x, y, bk);
        ++phase;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
    if (dashPhase) *dashPhase = on ? phase % (on + off) : 0;
}

void RasterPolygonFill(Canvas& c, const std::vector<DPoint>& pts, int fillMode, uint32_t rgb) {
    if (pts.size() < 3) return;
    int minY = pts[0].y, maxY = pts[0].y;
    for (const DPoint& p : pts) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    // Only the rows that can be seen matter.
    int clipTop = maxY, clipBottom = minY;
    for (const RECT& r : c.DeviceClips())
        clipTop = std::min<int>(clipTop, r.top), clipBottom = std::max<int>(clipBottom, r.bottom);
    minY = std::max(minY, clipTop);
    maxY = std::min(maxY, clipBottom);

    struct Crossing {
        int x;    // first pixel at or right of the crossing
        int dir;  // +1 edge going down, -1 going up
    };
    std::vector<Crossing> xs;
    size_t n = pts.size();
    for (int y = minY; y < maxY; ++y) {
        xs.clear();
        for (size_t i = 0; i < n; ++i) {
            DPoint a = pts[i], b = pts[(i + 1) % n];
            if (a.y == b.y) continue;
            int dir = b.y > a.y ? 1 : -1;
            if (dir < 0) std::swap(a, b);
            // An edge covers the rows from its top end up to, not including, its bottom end.
            if (y < a.y || y >= b.y) continue;
            int64_t num = static_cast<int64_t>(y - a.y) * (b.x - a.x);
            xs.push_back({a.x + CeilDiv(num, b.y - a.y), dir});
        }
        std::sort(xs.begin(), xs.end(),
                  [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        if (fillMode == WINDING) {
            int wind = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                wind += xs[i].dir;
                if (wind != 0) c.FillRect(xs[i].x, y, xs[i + 1].x, y + 1, rgb);
            }
        } else {
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                c.FillRect(xs[i].x, y, xs[i + 1].x, y + 1, rgb);
        }
    }
}

}  // namespace zp
