// gif_recorder.h — the animated GIF recording of a run, encoded as the screen settles: which
// frames are written and when. Its parts: the frame cache (gif_frame_cache.h), the coder
// (gif_coder.h) and the file writer (gif_writer.h). PNG files are media/png_file.h's.
//
// Pixels everywhere are 32-bit 0x00RRGGBB, row-major, without padding.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/pixel_block.h"
#include "host/pixel_rect.h"
#include "media/png_file.h"

namespace zp {

struct GifChunk;
struct GifFrame;
class GifFileWriter;
class GifFrameCache;
class GifFrameCoder;

// False in a build without libpng and giflib (the web build), which writes no recording and
// reads no desktop picture file.
bool PictureFilesBuilt();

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
    // as DrawnArea gives them): an area met before under the same words is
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
    void Settle();  // the offer at curMs_ is final
    void Emit(int entry, const PixelRect& r, uint32_t startMs, uint32_t endMs);
    bool SetHeadDelay(int centis);  // head_'s control extension, for a frame that long
    static int Centis(uint32_t ms) { return static_cast<int>((ms + 5) / 10); }
    // An offer with words met before, or met for the first time, alone at its moment: its
    // frame is the entry made for those words, and no pixel is looked at.
    void OfferByWords(const uint32_t* pixels, const PixelRect& look,
                      std::span<const uint64_t> drawnAs);
    void KeepScreen(const uint32_t* pixels);  // screen_ becomes a copy of the whole screen
    // screen_ is left behind where an area is offered by its words (its pixels are not copied
    // in): such places are kept by tiles of kTile x kTile pixels. BringBack copies the stale
    // tiles that meet r from the screen into screen_, and adds to unknown what of them lies
    // inside look (what the screen showed there before this offer is not known).
    void MarkStale(const PixelRect& r);
    void BringBack(const uint32_t* pixels, const PixelRect& r, const PixelRect& look,
                   PixelRect& unknown);
    void Flush();
    void Put(const uint8_t* bytes, size_t n);           // to the file (or memory) in order
    void PutFrame(const std::shared_ptr<GifFrame>& f);  // its coded bytes, in the same order
    static int Out(void* gif, const uint8_t* bytes, int n);

    int w_, h_;
    // The screen as last offered (but see MarkStale), once screenKept_: the first frame is
    // coded straight from the screen, and the copy is made (KeepScreen) only when an offer
    // without words needs it (a saver's run may never have one).
    PixelBlock screen_;
    bool screenKept_ = false;
    PixelRect dirty_;  // changed since the last final frame
    bool haveOffer_ = false;
    uint32_t curMs_ = 0;
    // The last final frame: known picture, unknown length until the next change.
    bool held_ = false;
    PixelRect heldRect_;
    uint32_t heldMs_ = 0;
    int heldEntry_ = -1;     // its entry in cache_
    int pendingEntry_ = -1;  // the entry of the offer at curMs_, when it was offered by words
    int lastByWords_ = -1;   // the entry of the last offer by words
    // Codes the frames too big to keep, as they are met, and every frame when there is no
    // writer. Before cache_, which uses it.
    std::unique_ptr<GifFrameCoder> coder_;
    std::unique_ptr<GifFrameCache> cache_;
    // The first frame (the whole screen), coded straight from the first offer, while no
    // other offer has come at the same moment; else empty.
    std::vector<uint8_t> firstCoded_;

    std::unique_ptr<GifChunk> out_;          // encoded bytes (and frames) not yet in the file
    std::string streamTo_;                   // the file the bytes go to as they come, or empty
    std::unique_ptr<GifFileWriter> writer_;  // puts out_'s chunks in the file, coding frames
    void* gif_ = nullptr;                    // the encoder of the file's own bytes (GifFileType)
    int framesWritten_ = 0;
    int framesReused_ = 0;
    int framesFromWords_ = 0;
    bool failed_ = false;
    static constexpr int kTile = 32;
    int tilesW_;
    std::vector<uint8_t> staleTiles_;  // 1: screen_ is not the screen somewhere in the tile
    bool anyStale_ = false;
    // The tiles (in tiles) that the last MarkStale marked, while none of them has been
    // brought back since: the saver's step, a few pixels on, most often meets the same ones.
    PixelRect markedTiles_;
    // The head of the next frame: its graphic control extension, made for headDelay_
    // hundredths of a second (the same for nearly every frame), and its image descriptor.
    std::vector<uint8_t> head_;
    int headDelay_ = -1;
};

}  // namespace zp
