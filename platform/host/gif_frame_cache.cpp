// gif_frame_cache.cpp — the frames a recording has met before: found by their pixels or by the
// words they were drawn as, and forgotten when old or over the budget.
#include "host/gif_frame_cache.h"

#include <algorithm>
#include <cstring>

namespace zp {

namespace {

uint64_t WordsHash(std::span<const uint64_t> words) {
    uint64_t h = 14695981039346656037ull;
    for (uint64_t w : words) h = (h ^ w) * 1099511628211ull;
    return h ^ (h >> 29);
}

}  // namespace

GifFrameCache::GifFrameCache(int screenWidth, size_t budgetBytes, GifFrameCoder& coder)
    : screenWidth_(screenWidth), coder_(coder), budget_(budgetBytes) {}

bool GifFrameCache::HoldsPixels(int e, const uint32_t* screen, const PixelRect& r) const {
    if (e < 0) return false;
    const Entry& c = at(e);
    const int rw = r.right - r.left;
    if (c.width != rw || c.height != r.bottom - r.top || !c.frame || c.frame->pixels.size() == 0)
        return false;
    for (int y = 0; y < c.height; ++y)
        if (std::memcmp(c.frame->pixels.data() + static_cast<size_t>(y) * rw,
                        screen + static_cast<size_t>(r.top + y) * screenWidth_ + r.left,
                        sizeof(uint32_t) * static_cast<size_t>(rw)) != 0)
            return false;
    return true;
}

uint64_t GifFrameCache::PixelsHash(const uint32_t* screen, const PixelRect& r) const {
    // FNV-1a over the size and 64-bit words of the rows.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(static_cast<uint64_t>(r.right - r.left) << 32 | static_cast<uint32_t>(r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* p = screen + static_cast<size_t>(y) * screenWidth_ + r.left;
        int x = 0;
        for (; x + 2 <= r.right - r.left; x += 2) mix(uint64_t{p[x]} << 32 | p[x + 1]);
        if (x < r.right - r.left) mix(p[x]);
    }
    return h;
}

int GifFrameCache::FindOrAdd(const uint32_t* screen, const PixelRect& r) {
    if (lastWritten_ >= 0) {
        const int next = at(lastWritten_).next;
        if (HoldsPixels(next, screen, r)) return next;
        if (HoldsPixels(lastWritten_, screen, r)) return lastWritten_;
    }
    if (budget_ && TooBigToKeep(r)) return AddUnkept(screen, r);
    if (budget_) {
        auto [from, to] = byPixels_.equal_range(PixelsHash(screen, r));
        for (auto it = from; it != to; ++it)
            if (HoldsPixels(it->second, screen, r)) return it->second;
    }
    return Add(screen, r);
}

int GifFrameCache::AddUnkept(const uint32_t* screen, const PixelRect& r) {
    // A frame too big to keep (the first, whole screen) is coded now, straight from the
    // screen, and forgotten once written: it is not hashed, no frame is compared with it, and
    // no copy is made of its pixels (at 1920x1080 a copy is 8 MB of fresh pages, which cost
    // the kernel more than the coding costs).
    const int e = NewPlace();
    Entry& c = at(e);
    c = Entry{};
    c.width = r.Width();
    c.height = r.bottom - r.top;
    c.unkept = true;
    c.lastUsed = writes_;
    auto f = std::make_shared<GifFrame>();
    f->width = c.width;
    f->height = c.height;
    coder_.CodeRows(screen + static_cast<size_t>(r.top) * screenWidth_ + r.left,
                    static_cast<size_t>(screenWidth_), f->width, f->height, f->data);
    c.frame = std::move(f);
    return e;
}

int GifFrameCache::AddCoded(const PixelRect& r, std::vector<uint8_t> data) {
    const int e = NewPlace();
    Entry& c = at(e);
    c = Entry{};
    c.width = r.Width();
    c.height = r.bottom - r.top;
    c.unkept = true;
    c.lastUsed = writes_;
    auto f = std::make_shared<GifFrame>();
    f->width = c.width;
    f->height = c.height;
    f->data = std::move(data);
    c.frame = std::move(f);
    return e;
}

std::shared_ptr<GifFrame> GifFrameCache::NewFrame(const uint32_t* screen,
                                                  const PixelRect& r) const {
    auto f = std::make_shared<GifFrame>();
    f->width = r.Width();
    f->height = r.bottom - r.top;
    f->pixels = PixelBlock(static_cast<size_t>(f->width) * f->height, PixelBlock::Start::Overwrite);
    for (int y = 0; y < f->height; ++y)
        std::memcpy(f->pixels.data() + static_cast<size_t>(y) * f->width,
                    screen + static_cast<size_t>(r.top + y) * screenWidth_ + r.left,
                    sizeof(uint32_t) * static_cast<size_t>(f->width));
    return f;
}

int GifFrameCache::NewPlace() {
    if (!freePlaces_.empty()) {
        const int e = freePlaces_.back();
        freePlaces_.pop_back();
        return e;
    }
    entries_.emplace_back();
    return static_cast<int>(entries_.size()) - 1;
}

int GifFrameCache::Add(const uint32_t* screen, const PixelRect& r) {
    const int e = NewPlace();
    Entry& c = at(e);
    c = Entry{};
    c.width = r.right - r.left;
    c.height = r.bottom - r.top;
    c.frame = NewFrame(screen, r);
    c.pixelsHash = budget_ ? PixelsHash(screen, r) : 0;
    c.lastUsed = writes_;
    c.bytes = c.frame->pixels.size() * sizeof(uint32_t);
    keptBytes_ += c.bytes;
    if (budget_) byPixels_.emplace(c.pixelsHash, e);
    return e;
}

int GifFrameCache::FindMadeFor(std::span<const uint64_t> words, const PixelRect& r,
                               int hint) const {
    if (hint >= 0 && MadeFor(at(hint), words, r)) return hint;
    auto [from, to] = byWords_.equal_range(WordsHash(words));
    for (auto it = from; it != to; ++it)
        if (MadeFor(at(it->second), words, r)) return it->second;
    return -1;
}

int GifFrameCache::AddMadeFor(std::span<const uint64_t> words, const uint32_t* screen,
                              const PixelRect& r) {
    // No copy of its pixels is made to be coded later and compared with: each new picture a
    // run meets (the saver's way in and out of the screen, pass after pass) would take fresh
    // pages, which cost the kernel more than the coding. A frame of the same pixels offered
    // without words is not found, and is coded again, to the same bytes.
    const int e = NewPlace();
    Entry& c = at(e);
    c = Entry{};
    c.width = r.Width();
    c.height = r.bottom - r.top;
    c.lastUsed = writes_;
    auto f = std::make_shared<GifFrame>();
    f->width = c.width;
    f->height = c.height;
    coder_.CodeRows(screen + static_cast<size_t>(r.top) * screenWidth_ + r.left,
                    static_cast<size_t>(screenWidth_), f->width, f->height, f->data);
    c.bytes = f->data.size();
    keptBytes_ += c.bytes;
    c.frame = std::move(f);
    c.words.assign(words.begin(), words.end());
    c.wordsHash = WordsHash(words);
    byWords_.emplace(c.wordsHash, e);
    return e;
}

bool GifFrameCache::MadeFor(const Entry& c, std::span<const uint64_t> words, const PixelRect& r) {
    return c.width == r.right - r.left && c.height == r.bottom - r.top && c.frame && !c.unkept &&
           std::equal(c.words.begin(), c.words.end(), words.begin(), words.end());
}

void GifFrameCache::Forget(int e) {
    Entry& c = at(e);
    if (!c.frame) return;
    auto [from, to] = byPixels_.equal_range(c.pixelsHash);
    for (auto it = from; it != to; ++it)
        if (it->second == e) {
            byPixels_.erase(it);
            break;
        }
    if (!c.words.empty()) {
        auto [wfrom, wto] = byWords_.equal_range(c.wordsHash);
        for (auto it = wfrom; it != wto; ++it)
            if (it->second == e) {
                byWords_.erase(it);
                break;
            }
    }
    keptBytes_ -= c.bytes;
    c = Entry{};
    freePlaces_.push_back(e);
}

bool GifFrameCache::NoteWrittenAnew(int e, int inUse) {
    Entry& c = at(e);
    const bool reused = c.written && !c.unkept;
    c.written = true;
    c.lastUsed = ++writes_;
    if (lastWritten_ >= 0 && lastWritten_ != e)
        at(lastWritten_).next = e;
    else if (lastWritten_ == e)
        c.next = e;
    lastWritten_ = e;
    KeepWithinBudget(e, inUse);
    return reused;
}

void GifFrameCache::KeepWithinBudget(int keep, int inUse) {
    // A frame not written again for a while belongs to a part of the run that is over (the
    // first pass over the desktop), and a frame too big for a few of its kind in the budget
    // (the first, whole screen) is not worth keeping: memory stays what the frames in use
    // take, however long the recording.
    const Entry& k = at(keep);
    const bool forgetKeep = (k.unkept || TooBigToKeep({0, 0, k.width, k.height})) && keep != inUse;
    // Most writings (the saver's step, tick after tick) have nothing to do here.
    if (writes_ % kSweepEvery != 0 && !forgetKeep && keptBytes_ <= budget_) return;
    const auto spared = [&](size_t i) {
        return static_cast<int>(i) == keep || static_cast<int>(i) == inUse;
    };
    if (writes_ % kSweepEvery == 0)
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].frame && writes_ - entries_[i].lastUsed > kMaxAge && !spared(i))
                Forget(static_cast<int>(i));
    if (forgetKeep) Forget(keep);
    // Then the frames written longest ago, while over the budget.
    while (keptBytes_ > budget_) {
        int oldest = -1;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].frame && !spared(i) &&
                (oldest < 0 || entries_[i].lastUsed < at(oldest).lastUsed))
                oldest = static_cast<int>(i);
        if (oldest < 0) break;
        Forget(oldest);
    }
}

}  // namespace zp
