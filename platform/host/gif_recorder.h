// gif_recorder.h — the animated GIF recording of a run, encoded as the screen settles
// (PNG files are media/png_file.h's).
//
// Pixels everywhere are 32-bit 0x00RRGGBB, row-major, without padding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/png_file.h"

namespace zp {

// A rectangle of pixels, right and bottom exclusive.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    void Add(const PixelRect& o);
};

// The fixed palette of recordings: the 16 standard colours, a 6×6×6 colour
// cube and 24 greys. NearestColour maps any colour to its closest entry.
const std::vector<uint32_t>& RecordingPalette();
uint8_t NearestColour(uint32_t rgb);

// Builds an animated GIF, frame by frame, in memory; Write puts it on disk.
// A frame is offered at each moment the screen settles; of several offered at
// the same time the last one counts. Frames that change nothing only lengthen
// the one before, and each frame encodes just the rectangle that changed.
class GifRecorder {
public:
    GifRecorder(int width, int height);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // The screen at time ms (never earlier than the previous offer).
    void Offer(const uint32_t* pixels, uint32_t ms);
    // Ends the recording at endMs and writes it; false with a message on failure.
    bool Write(const std::string& path, uint32_t endMs, std::string* error);
    // Frames in the file so far (after Write: all of them).
    int frames() const { return framesWritten_; }

private:
    void Settle();  // the offer at curMs_ is final
    void Emit(const PixelRect& r, uint32_t startMs, uint32_t endMs);
    static int Centis(uint32_t ms) { return static_cast<int>((ms + 5) / 10); }

    int w_, h_;
    std::vector<uint32_t> rgb_;  // the screen as last offered
    std::vector<uint8_t> idx_;   // the same, in palette entries
    PixelRect dirty_;            // changed since the last final frame
    bool haveOffer_ = false;
    uint32_t curMs_ = 0;
    // The last final frame: known picture, unknown length until the next change.
    bool held_ = false;
    PixelRect heldRect_;
    uint32_t heldMs_ = 0;
    std::vector<uint8_t> heldPixels_;  // heldRect_'s palette entries
    std::vector<uint8_t> out_;         // the encoded file
    void* gif_ = nullptr;              // the encoder (GifFileType)
    int framesWritten_ = 0;
    bool failed_ = false;
    std::unordered_map<uint32_t, uint8_t> nearest_;  // colours seen so far
    uint8_t Map(uint32_t rgb);
    static int Out(void* gif, const uint8_t* bytes, int n);
};

}  // namespace zp
