// gif_frame_cache.h — the frames a recording has met before, so that a frame of the same pixels
// is written again from the bytes coded the first time.
//
// Within a pass of the saver the changed rectangle (the picture and the white strip it left)
// holds the same pixels tick after tick at another place, and each pass repeats the last one's
// way in and out: such a frame is written from the bytes coded the first time, under a
// descriptor of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "host/gif_coder.h"
#include "host/pixel_rect.h"

namespace zp {

class GifFrameCache {
public:
    // A frame met before, known by its place in the cache (an int, -1 for none).
    struct Entry {
        int width = 0, height = 0;
        std::shared_ptr<GifFrame> frame;  // its pixels, width x height (none: a free place)
        bool written = false;             // written before: later writings reuse its bytes
        uint64_t pixelsHash = 0;
        std::vector<uint64_t> words;  // the words it was offered under, if any
        uint64_t wordsHash = 0;
        int nextByWords = -1;   // the area offered with words after it, the last time
        int next = -1;          // the frame that followed it the last time it was written
        uint64_t lastUsed = 0;  // when it was last written (for eviction)
        bool unkept = false;    // too big to keep: coded at once, written once, then forgotten
        size_t bytes = 0;       // what it adds to the bytes kept (its pixels, or its coded bytes)
    };

    // screenWidth: the pixels a row of the screens given below. budgetBytes bounds the pixels
    // kept (0: none kept, every frame is an entry of its own and coded afresh). coder codes a
    // frame too big to keep straight from the screen, as it is met.
    GifFrameCache(int screenWidth, size_t budgetBytes, GifFrameCoder& coder);

    bool KeepsFrames() const { return budget_ > 0; }
    Entry& at(int e) { return entries_[static_cast<size_t>(e)]; }
    const Entry& at(int e) const { return entries_[static_cast<size_t>(e)]; }

    // The entry holding the pixels of r on screen, made if there is none: the frame written
    // after the last one written is tried first, then that one again (the middle of a pass),
    // then any frame of the same pixels.
    int FindOrAdd(const uint32_t* screen, const PixelRect& r);
    // A new entry holding the pixels of r on screen.
    int Add(const uint32_t* screen, const PixelRect& r);
    // A new entry for a frame too big to keep at r, already coded (its bytes, as
    // GifFrame::data holds them).
    int AddCoded(const PixelRect& r, std::vector<uint8_t> data);
    // A frame at r is too big to keep: coded at once, written once, forgotten.
    bool TooBigToKeep(const PixelRect& r) const {
        return static_cast<size_t>(r.Width()) * (r.bottom - r.top) * sizeof(uint32_t) > budget_ / 8;
    }
    // The entry made for the words (of an area the size of r), hint first; -1 when none.
    int FindMadeFor(std::span<const uint64_t> words, const PixelRect& r, int hint) const;
    // A new entry for the pixels of r on screen, found from now on by the words alone: it is
    // coded at once, straight from the screen, and keeps its bytes, not its pixels.
    int AddMadeFor(std::span<const uint64_t> words, const uint32_t* screen, const PixelRect& r);
    // Lets go of an entry (the writer may hold its frame a little longer).
    void Forget(int e);
    // Notes that entry e was written now; true when it had been written before (its bytes
    // are reused). Then keeps within the budget, sparing e and inUse.
    bool NoteWritten(int e, int inUse) {
        // The saver's step, tick after tick: the frame written last is written again, and
        // nothing is due to be forgotten.
        Entry& c = at(e);
        if (e != lastWritten_ || !c.written || c.unkept || (writes_ + 1) % kSweepEvery == 0 ||
            keptBytes_ > budget_ || TooBigToKeep({0, 0, c.width, c.height}))
            return NoteWrittenAnew(e, inUse);
        c.lastUsed = ++writes_;
        c.next = e;
        return true;
    }

private:
    // Frames met before are looked over each kSweepEvery frames written, and forgotten when
    // not written in the last kMaxAge (a few passes of the saver across a wide screen).
    static constexpr uint64_t kSweepEvery = 1024, kMaxAge = 4096;
    bool NoteWrittenAnew(int e, int inUse);
    static bool MadeFor(const Entry& c, std::span<const uint64_t> words, const PixelRect& r);
    bool HoldsPixels(int e, const uint32_t* screen, const PixelRect& r) const;
    uint64_t PixelsHash(const uint32_t* screen, const PixelRect& r) const;
    int AddUnkept(const uint32_t* screen, const PixelRect& r);
    std::shared_ptr<GifFrame> NewFrame(const uint32_t* screen, const PixelRect& r) const;
    int NewPlace();
    void KeepWithinBudget(int keep, int inUse);

    int screenWidth_;
    GifFrameCoder& coder_;
    std::vector<Entry> entries_;
    std::vector<int> freePlaces_;
    std::unordered_multimap<uint64_t, int> byPixels_;  // by the hash of their pixels
    std::unordered_multimap<uint64_t, int> byWords_;   // by the hash of their words
    size_t budget_ = 0, keptBytes_ = 0;
    int lastWritten_ = -1;
    uint64_t writes_ = 0;  // frames written so far: the clock of lastUsed
};

}  // namespace zp
