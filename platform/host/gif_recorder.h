// gif_recorder.h — the animated GIF recording of a run, encoded as the screen settles
// (PNG files are media/png_file.h's).
//
// Pixels everywhere are 32-bit 0x00RRGGBB, row-major, without padding.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pixel_block.h"
#include "media/png_file.h"

namespace zp {

// False in a build without libpng and giflib (the web build), which writes no recording and
// reads no desktop picture file.
bool PictureFilesBuilt();

// A rectangle of pixels, right and bottom exclusive.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    void Add(const PixelRect& o);
};

// The fixed palette of recordings: the 16 standard colours, a 6×6×6 colour
// cube and 24 greys. NearestColour maps any colour to its closest entry.
const std::vector<uint32_t>& RecordingPalette();
uint8_t NearestColour(uint32_t rgb);

// Builds an animated GIF, frame by frame. With a file named at construction the
// frames are coded and go to it as they are made, from a thread of their own, so memory
// stays flat however long the recording and the run waits for neither; without one they are
// coded here, kept, and Write puts them on disk.
// A frame is offered at each moment the screen settles; of several offered at
// the same time the last one counts. Frames that change nothing only lengthen
// the one before, and each frame encodes just the rectangle that changed; a rectangle of
// the same pixels as one coded before is written from those bytes (the file is the same).
class GifRecorder {
public:
    // cacheBytes bounds the pixels kept of frames already coded (0: none kept, every frame is
    // coded afresh; the file is the same either way).
    explicit GifRecorder(int width, int height, std::string streamTo = {},
                         size_t cacheBytes = kDefaultCacheBytes);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    static constexpr size_t kDefaultCacheBytes = size_t{8} << 20;

    // The screen at time ms (never earlier than the previous offer). Only pixels inside
    // mayHaveChanged are looked at (the first offer looks at all of them): the caller
    // promises that the others are as last offered. drawnAs, when not empty, stands for the
    // pixels inside mayHaveChanged (the caller promises that equal words mean equal pixels,
    // as the framebuffer's DrawnArea gives them): an area met before under the same words is
    // written again without a look at its pixels, and the frame is that whole area.
    void Offer(const uint32_t* pixels, uint32_t ms, const PixelRect& mayHaveChanged,
               std::span<const uint64_t> drawnAs = {});
    void Offer(const uint32_t* pixels, uint32_t ms) { Offer(pixels, ms, {0, 0, w_, h_}); }
    // Ends the recording at endMs and writes it (to the file named at construction, which
    // path must then name too); false with a message on failure, and no file is left.
    bool Write(const std::string& path, uint32_t endMs, std::string* error);
    // Waits until the bytes of the frames made so far are in the file named at construction
    // (they go to it from a thread of their own).
    void Drain();
    // Frames in the file so far (after Write: all of them).
    int frames() const { return framesWritten_; }
    // Of those, the frames written from the bytes of an earlier frame with the same pixels.
    int framesReused() const { return framesReused_; }
    // Of those, the frames offered with words met before, whose pixels were not looked at.
    int framesFromWords() const { return framesFromWords_; }

private:
    // A frame's pixels and, once coded, its bytes: shared with the thread that codes and
    // writes it (the writer, when the bytes go to a file; else the recorder itself).
    struct Frame;
    // Turns a frame's pixels into its coded bytes (an encoder of its own: giflib's output for
    // an image is the same whichever encoder makes it).
    class Coder;
    // Encoded bytes on their way to the file, with the frames to be written between them.
    struct Chunk;
    // A frame met before. Within a pass of the saver the changed rectangle (the picture and
    // the white strip it left) holds the same pixels tick after tick at another place, and
    // each pass repeats the last one's way in and out: such a frame is written from the bytes
    // coded the first time, under its own descriptor.
    struct Coded {
        int width = 0, height = 0;
        std::shared_ptr<Frame> frame;  // its pixels, width x height (none: a free slot)
        bool written = false;          // written before: later writings reuse its bytes
        uint64_t hash = 0;
        std::vector<uint64_t> drawnAs;  // the words it was offered under, if any
        uint64_t drawnHash = 0;
        int nextDrawn = -1;     // the area offered with words after it, the last time
        int next = -1;          // the frame that followed it the last time it was written
        uint64_t lastUsed = 0;  // when it was last written (for eviction)
        bool once = false;      // too big to keep: written once, then forgotten
    };

    void Settle();  // the offer at curMs_ is final
    void Emit(int coded, const PixelRect& r, uint32_t startMs, uint32_t endMs);
    static int Centis(uint32_t ms) { return static_cast<int>((ms + 5) / 10); }
    // The entry holding the screen's pixels inside r, made if there is none.
    int Find(const PixelRect& r);
    // The entry made for the words drawnAs (of an area the size of r), or -1.
    int FindDrawn(std::span<const uint64_t> drawnAs, uint64_t hash, const PixelRect& r) const;
    // Whether c was made for the words drawnAs, of an area the size of r.
    static bool Stands(const Coded& c, std::span<const uint64_t> drawnAs, const PixelRect& r);
    // A new entry holding the pixels of r on screen (w_ pixels a row).
    int NewEntry(const PixelRect& r, const uint32_t* screen);
    int NewSlot();
    bool TooBigToKeep(const PixelRect& r) const;
    int TakeOnce(const PixelRect& r);
    std::shared_ptr<Frame> NewFrame(const PixelRect& r, const uint32_t* screen) const;
    // rgb_ is left behind where an area met before is offered (its pixels are not copied
    // in): such places are kept by tiles of kTile x kTile pixels. Repair brings the stale
    // tiles that meet r back from the screen, widening forced by their part inside look.
    void MarkStale(const PixelRect& r);
    void Repair(const uint32_t* pixels, const PixelRect& r, const PixelRect& look,
                PixelRect& forced);
    bool Holds(int coded, const PixelRect& r) const;
    uint64_t HashOf(const uint32_t* screen, const PixelRect& r) const;
    void Forget(int coded);
    // Standing for the offer not settled yet (the held frame, being written when the budget
    // is kept, is the caller's `keep`).
    bool InUse(int coded) const;
    void KeepWithinBudget(int keep);

    int w_, h_;
    PixelBlock rgb_;   // the screen as last offered (but see MarkStale)
    PixelRect dirty_;  // changed since the last final frame
    bool haveOffer_ = false;
    uint32_t curMs_ = 0;
    // The last final frame: known picture, unknown length until the next change.
    bool held_ = false;
    PixelRect heldRect_;
    uint32_t heldMs_ = 0;
    int heldCoded_ = -1;  // its entry in coded_
    // Frames met so far, with a free list and an index by the hash of their pixels.
    std::vector<Coded> coded_;
    std::vector<int> freeCoded_;
    std::unordered_multimap<uint64_t, int> byHash_;
    std::unordered_multimap<uint64_t, int> byDrawn_;  // by the hash of the words drawnAs
    int pendingDrawn_ = -1;  // the entry standing for the offer at curMs_, when it has one
    int lastDrawn_ = -1;     // the entry of the last offer with words met before
    size_t cacheBytes_ = 0, codedBytes_ = 0;
    int lastEmitted_ = -1;
    uint64_t emits_ = 0;

    std::unique_ptr<Chunk> out_;  // encoded bytes (and frames) not yet in the file
    std::string streamTo_;        // the file the bytes go to as they come, or empty
    class Writer;
    std::unique_ptr<Writer> writer_;  // puts out_'s chunks in the file, coding their frames
    std::unique_ptr<Coder> coder_;    // codes frames when there is no writer
    void* gif_ = nullptr;             // the encoder of the file's own bytes (GifFileType)
    int framesWritten_ = 0;
    int framesReused_ = 0;
    int framesFromWords_ = 0;
    bool failed_ = false;
    static constexpr int kTile = 32;
    int tilesW_;
    std::vector<uint8_t> staleTiles_;  // 1: rgb_ is not the screen somewhere in the tile
    bool anyStale_ = false;
    void Flush();
    void Put(const uint8_t* bytes, size_t n);        // to the file (or memory) in order
    void PutFrame(const std::shared_ptr<Frame>& f);  // its coded bytes, in the same order
    static int Out(void* gif, const uint8_t* bytes, int n);
};

}  // namespace zp
