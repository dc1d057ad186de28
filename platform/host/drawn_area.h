// drawn_area.h — how the screen's changed area came to be, as the drawing calls told it: the
// recorder's way to know, without a look at the pixels, that an area holds the same pixels as
// one it coded before.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/gdi.h"

namespace zp {

// One drawing call's part of a changed area: a solid fill, or a copy from another surface.
struct DrawnPiece {
    enum class Kind : uint8_t { Fill, Copy };
    Kind kind = Kind::Fill;
    int l = 0, t = 0, r = 0, b = 0;  // screen coordinates, half-open
    uint32_t rgb = 0;                // Fill: the stored colour
    uint64_t source = 0;             // Copy: the source surface's Serial()
    uint64_t sourceVersion = 0;      // Copy: the source surface's PixelsVersion()
    int sx = 0, sy = 0;              // Copy: the source pixel that landed at (l, t)
};

// The pieces of a changed area, in the order they were drawn. Two areas of one size whose
// pieces are the same (same places within the area, same colours, same source pixels at the
// same source places) and cover the whole area hold the same pixels.
struct DrawnArea {
    static constexpr int kMaxPieces = 8;
    bool described = true;  // false: something wrote without saying how (or too many pieces)
    int count = 0;
    DrawnPiece pieces[kMaxPieces];
    // Appends words that stand for the pixels of rect (which must be the area's changed
    // rectangle) and returns true, when the pieces describe all of rect; otherwise appends
    // nothing and returns false.
    bool DescribeInto(const RECT& rect, std::vector<uint64_t>& words) const;
    // Whether this area has the same pieces at the same places within its rectangle as other
    // within its own (and so, where other could be described, the same words: the saver's
    // step, tick after tick, is the same picture and strip a few pixels on).
    bool SameAs(const DrawnArea& other) const;
    RECT rect{};  // the changed rectangle the pieces were taken with (DrawnAreaWatcher::Take)

private:
    // Whether every pixel of rect lies in a piece (all pieces lie inside rect).
    bool Covers(const RECT& rect) const;
};

// A watcher of the screen that keeps, beside the area changed since it was last taken, how
// that area was drawn.
class DrawnAreaWatcher : public ScreenWatcher {
public:
    void Changed(int l, int t, int r, int b) override;
    void Filled(int l, int t, int r, int b, uint32_t stored) override;
    void Copied(int l, int t, int r, int b, const Surface& from, int sx, int sy) override;
    // The area changed since the last Take (an empty RECT when none) and how it was drawn;
    // both start anew.
    RECT Take(DrawnArea& how);

private:
    void Add(const DrawnPiece& piece);
    ChangedArea area_;
    DrawnArea how_;
};

// Starts a DrawnAreaWatcher on the screen; it lives as long as the screen does.
DrawnAreaWatcher& WatchHowDrawn(Framebuffer& screen);

}  // namespace zp
