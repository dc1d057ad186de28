// surface.cpp — surfaces, and the screen with the watchers it tells of each change.
#include <algorithm>
#include <atomic>

#include "gdi/gdi.h"

namespace zp {

// ------------------------------------------------------------------ Surface

namespace {

// The serial numbers given so far. Atomic: a surface may be made on any thread, and no two
// surfaces may share a number.
std::atomic<uint64_t> nextSerial{0};

}  // namespace

Surface::Surface(int width, int height, uint32_t fill, bool mono, bool whole)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      mono_(mono),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed) + 1) {
    // Zero needs no pass at all; another fill is one pass (a monochrome fill quantised).
    const uint32_t kept = Stored(fill);
    const size_t n = static_cast<size_t>(width_) * height_;
    using Start = PixelBlock::Start;
    px_ = PixelBlock(n, kept != 0 ? Start::Overwrite : whole ? Start::ZeroInOrder : Start::Zero);
    if (kept != 0) std::fill(px_.data(), px_.data() + n, kept);
}

uint32_t Surface::Stored(uint32_t rgb) const {
    rgb &= 0xFFFFFF;
    if (mono_) {
        // A monochrome plane keeps the nearer of black and white.
        uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        rgb = (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 0xFFFFFF : 0;
    }
    return rgb;
}

// ------------------------------------------------------------------ watchers

void ChangedArea::Changed(int l, int t, int r, int b) {
    if (r_ <= l_ || b_ <= t_) {
        l_ = l, t_ = t, r_ = r, b_ = b;
    } else {
        l_ = std::min(l_, l), t_ = std::min(t_, t);
        r_ = std::max(r_, r), b_ = std::max(b_, b);
    }
}

RECT ChangedArea::Take() {
    RECT r{0, 0, 0, 0};
    if (r_ > l_ && b_ > t_)
        r = RECT{static_cast<SHORT>(l_), static_cast<SHORT>(t_), static_cast<SHORT>(r_),
                 static_cast<SHORT>(b_)};
    l_ = t_ = r_ = b_ = 0;
    return r;
}

// ------------------------------------------------------------------ Framebuffer

// The screen is painted whole at start-up (the desktop, a band of rows after another).
Framebuffer::Framebuffer(int width, int height) : surface_(width, height, 0, false, true) {}

void Framebuffer::Fill(uint32_t rgb) {
    // A write put off would be covered: it is dropped.
    writesPutOff_.clear();
    uint32_t* p = surface_.MutablePixels();
    std::fill(p, p + static_cast<size_t>(Width()) * Height(), rgb & 0xFFFFFF);
    MarkDirty(0, 0, Width(), Height());
}

void Framebuffer::Load(const uint32_t* rgb, int w, int h) {
    int cw = std::min(w, Width()), ch = std::min(h, Height());
    Surface& s = surface();
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) s.Put(x, y, rgb[static_cast<size_t>(y) * w + x]);
    MarkDirty(0, 0, cw, ch);
}

Framebuffer::~Framebuffer() = default;

void Framebuffer::WriteLater(std::function<void(uint32_t*)> write) {
    writesPutOff_.push_back(std::move(write));
}

void Framebuffer::MakeWrites() {
    if (writesPutOff_.empty()) return;
    // Taken first: a write that reads the screen through these calls finds none left.
    std::vector<std::function<void(uint32_t*)>> writes;
    writes.swap(writesPutOff_);
    for (auto& write : writes) write(surface_.MutablePixels());
}

void Framebuffer::MarkDirty(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width());
    bottom = std::min(bottom, Height());
    if (right <= left || bottom <= top) return;
    ++version_;
    for (auto& w : watchers_) w->Changed(left, top, right, bottom);
}

void Framebuffer::MarkFilled(int l, int t, int r, int b, uint32_t stored) {
    ++version_;
    for (auto& w : watchers_) w->Filled(l, t, r, b, stored);
}

void Framebuffer::MarkCopied(int l, int t, int r, int b, const Surface& from, int sx, int sy) {
    ++version_;
    for (auto& w : watchers_) w->Copied(l, t, r, b, from, sx, sy);
}

void Framebuffer::Watch(std::unique_ptr<ScreenWatcher> watcher) {
    watchers_.push_back(std::move(watcher));
}

int Framebuffer::WatchDirty() {
    auto area = std::make_unique<ChangedArea>();
    areas_.push_back(area.get());
    Watch(std::move(area));
    return static_cast<int>(areas_.size()) - 1;
}

RECT Framebuffer::TakeDirtyRect(int watcher) {
    if (watcher < 0 || static_cast<size_t>(watcher) >= areas_.size()) return RECT{0, 0, 0, 0};
    return areas_[static_cast<size_t>(watcher)]->Take();
}

}  // namespace zp
