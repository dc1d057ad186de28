// gif_coder.h — the recording's palette, a frame of the recording, and the coder that turns a
// frame's pixels into the bytes of a GIF image (giflib).
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/pixel_block.h"
#include "host/gif_lzw.h"

namespace zp {

// The fixed palette of recordings: the 16 standard colours, a 6×6×6 colour
// cube and 24 greys. NearestColour maps any colour to its closest entry.
const std::vector<uint32_t>& RecordingPalette();
uint8_t NearestColour(uint32_t rgb);

// A frame's pixels and, once coded, its bytes. Made by the frame cache, coded by the
// coder of whoever writes it (the file writer's thread, or the recorder itself); a frame too
// big to keep is coded as it is made, and keeps no pixels.
struct GifFrame {
    int width = 0, height = 0;
    PixelBlock pixels;          // width x height, never changed once made (or none)
    std::vector<uint8_t> data;  // its code size, LZW sub-blocks and terminator; empty: not coded
};

// The size of an image descriptor, which each writing of a frame puts with its own place.
inline constexpr size_t kGifImageDescBytes = 10;

// A giflib encoder whose bytes go to out (user is its UserData), the screen already described
// to it: the recording's size and palette. ok says whether that went through; null when giflib
// could not start one. It writes the file's header, its extensions and its trailer; the images
// are coded by GifFrameCoder.
GifFileType* OpenGifEncoder(void* user, OutputFunc out, int width, int height, bool* ok);

// The coder of frames: each pixel's palette entry, then LZW (gif_lzw.h). Its bytes are those
// giflib's encoder would make for the same image.
class GifFrameCoder {
public:
    GifFrameCoder() : colours_(kColourSlots, PixelBlock::Start::Zero) {}
    GifFrameCoder(const GifFrameCoder&) = delete;
    GifFrameCoder& operator=(const GifFrameCoder&) = delete;

    // Codes f's pixels into f.data; false (and f.data left empty) when f has no pixels.
    bool Code(GifFrame& f);
    // Codes the width x height pixels at rows, whose rows lie stride pixels apart (a frame's
    // own, or a part of a screen, which is then not copied), appending them to out: the code
    // size, the LZW sub-blocks and their terminator.
    void CodeRows(const uint32_t* rows, size_t stride, int width, int height,
                  std::vector<uint8_t>& out);
    // The same a row at a time: Begin, each row of the image (all of one width), End.
    void Begin(std::vector<uint8_t>& out);
    void AddRow(const uint32_t* row, int width);
    void End();

private:
    uint8_t Map(uint32_t rgb);  // the palette entry of a colour

    GifLzwCoder lzw_;
    std::vector<uint8_t> row_;  // one row in palette entries
    uint32_t rgb_ = 0;          // the last colour mapped, and its entry
    uint8_t entry_ = 0;
    // Colours seen, each with its palette entry below it (rgb << 8 | entry), in a table
    // addressed by the colour itself (the screen shows a few hundred colours at most, each
    // finds its own slot). Its pages are taken as they are first written; a slot never
    // written says black is entry 0, which it is.
    static constexpr int kColourBits = 16;
    static constexpr size_t kColourSlots = size_t{1} << kColourBits;
    PixelBlock colours_;
};

}  // namespace zp
