// save_bits.cpp — the screen pixels kept under a window of a class with CS_SAVEBITS, and
// put back when it goes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/gdi_internal.h"

namespace zp {

namespace {

// Rows kept per band while a screen is painted and saved: 256 KiB of pixels, about half of a
// core's second-level cache, whatever the screen's width.
constexpr size_t kBandBytes = size_t{256} << 10;

}  // namespace

int Gdi::SaveBits(const RECT& r) {
    int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
    int rr = std::min<int>(r.right, screen_->Width()),
        b = std::min<int>(r.bottom, screen_->Height());
    if (rr < l) rr = l;
    if (b < t) b = t;
    const RECT rect{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(rr),
                    static_cast<SHORT>(b)};
    // The same rectangle of a screen that has not changed since it was saved last (a window
    // shown over the desktop just kept) shares those pixels.
    if (auto last = state_->lastSaved.lock();
        last && last->version == screen_->Version() && last->rect.left == rect.left &&
        last->rect.top == rect.top && last->rect.right == rect.right &&
        last->rect.bottom == rect.bottom) {
        const int id = state_->nextSaveId++;
        state_->saved.emplace(id, std::move(last));
        return id;
    }
    return SaveRows(rect, nullptr);
}

int Gdi::PaintAndSaveScreen(const ScreenPainter& paint) {
    const RECT whole{0, 0, static_cast<SHORT>(screen_->Width()),
                     static_cast<SHORT>(screen_->Height())};
    return SaveRows(whole, &paint);
}

int Gdi::SaveRows(const RECT& rect, const ScreenPainter* paint) {
    const int l = rect.left, t = rect.top, rr = rect.right, b = rect.bottom;
    const int id = state_->nextSaveId++;
    auto s = std::make_shared<SavedPixels>();
    s->rect = rect;
    const size_t w = static_cast<size_t>(rr - l), bytes = w * sizeof(uint32_t);
    // Only a painting pass counts as a write of the screen's pixels.
    uint32_t* const painted = paint ? screen_->surface().MutablePixels() : nullptr;
    const uint32_t* const screen = paint ? painted : screen_->Pixels();
    const size_t stride = static_cast<size_t>(screen_->Width());
    auto row = [&](int y) { return screen + static_cast<size_t>(y) * stride + l; };
    // One pass finds the distinct rows (painting each band first when asked to, comparing
    // only the rows the painter says may have changed), a second copies them into storage
    // taken at its size.
    s->rowAt.resize(static_cast<size_t>(b - t));
    std::vector<uint8_t> rowChanges(paint ? static_cast<size_t>(b) : 0);
    const int band =
        static_cast<int>(std::max<size_t>(1, kBandBytes / std::max<size_t>(1, stride * 4)));
    uint32_t distinct = 0;
    for (int top = t; top < b; top += band) {
        const int bottom = std::min(b, top + band);
        if (paint) (*paint)(painted, top, bottom, rowChanges.data());
        for (int y = top; y < bottom; ++y) {
            const bool compare = !paint || rowChanges[static_cast<size_t>(y)];
            if (y == t || (compare && std::memcmp(row(y), row(y - 1), bytes) != 0)) ++distinct;
            s->rowAt[static_cast<size_t>(y - t)] = distinct - 1;
        }
    }
    if (paint) screen_->MarkDirty(l, t, rr, b);
    s->version = screen_->Version();
    s->rows = PixelBlock(distinct * w, PixelBlock::Start::Overwrite);
    // A window without width saves no pixels (and rows has no data to copy into).
    if (bytes)
        for (int y = t; y < b; ++y) {
            const size_t k = static_cast<size_t>(y - t);
            if (k == 0 || s->rowAt[k] != s->rowAt[k - 1])
                std::memcpy(s->rows.data() + s->rowAt[k] * w, row(y), bytes);
        }
    state_->lastSaved = s;
    state_->saved.emplace(id, std::move(s));
    return id;
}

bool Gdi::PutBackBits(int id, const RECT& r) {
    auto it = state_->saved.find(id);
    if (it == state_->saved.end()) return false;
    const SavedPixels& s = *it->second;
    const int l = std::max<int>(r.left, s.rect.left), t = std::max<int>(r.top, s.rect.top);
    const int rr = std::min<int>(r.right, s.rect.right), b = std::min<int>(r.bottom, s.rect.bottom);
    if (rr <= l || b <= t) return true;
    // The copy is put off until the screen is next read or drawn on: the pixels put back as
    // the program ends (the saver's window closing over the whole screen) are never copied.
    // The saved pixels came from this screen, so they are stored values already.
    const size_t stride = static_cast<size_t>(screen_->Width());
    screen_->WriteLater([saved = it->second, stride, l, t, rr, b](uint32_t* to) {
        const SavedPixels& s = *saved;
        const size_t w = static_cast<size_t>(s.rect.right - s.rect.left);
        for (int y = t; y < b; ++y)
            std::memcpy(to + static_cast<size_t>(y) * stride + l,
                        s.rows.data() + s.rowAt[static_cast<size_t>(y - s.rect.top)] * w +
                            (l - s.rect.left),
                        static_cast<size_t>(rr - l) * sizeof(uint32_t));
    });
    screen_->MarkDirty(l, t, rr, b);
    return true;
}

bool Gdi::RestoreBits(int id) {
    auto it = state_->saved.find(id);
    if (it == state_->saved.end()) return false;
    PutBackBits(id, it->second->rect);
    state_->saved.erase(it);
    return true;
}

void Gdi::DiscardBits(int id) { state_->saved.erase(id); }

}  // namespace zp
