// gif_lzw.h — the LZW coding of a GIF image's pixels: the bytes that follow an image
// descriptor (the code size, the data sub-blocks, their terminator).
//
// It makes the same bytes as giflib's encoder for the same pixels (the tests compare the two),
// several times faster on a recording's pictures, which are mostly runs of one colour: a run
// of one pixel value is taken whole (the table's strings of that pixel alone are kept in
// order of length, so the codes the run makes are counted out rather than looked up pixel by
// pixel); a string followed by its own last pixel again is found in a table addressed by the
// string's code, with no hashing; every other string is in a small open-addressed hash that
// stays in the processor's cache. So a recording's first frame (the whole screen, 2 million pixels
// at 1920x1080) is coded in a few milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zp {

// Codes one image of 8-bit palette indices at a time: Begin, the pixels in order (in pieces
// of any length, a row at a time say), then End.
class GifLzwCoder {
public:
    GifLzwCoder();

    // Starts an image; its bytes are appended to out, which must outlive the image.
    void Begin(std::vector<uint8_t>& out);
    // The next n pixels of the image.
    void Add(const uint8_t* pixels, size_t n);
    // Ends the image: its last code, the end code and the sub-blocks' terminator. An image of
    // no pixels is only the clear and end codes.
    void End();

private:
    static constexpr int kPixelBits = 8;  // the recordings' palette has 256 entries
    static constexpr uint32_t kClearCode = 1u << kPixelBits, kEndCode = kClearCode + 1;
    static constexpr uint32_t kFirstFree = kEndCode + 1;
    static constexpr uint32_t kCodeLimit = 4095;  // no code is made at or past this
    // A slot holds a string's key (its prefix code and last pixel, 20 bits) above its code
    // (12 bits); kEmpty is a key no string has (no prefix is 4095).
    static constexpr int kSlotBits = 14;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr int kNoCode = -1;

    void Reset();             // a fresh table: only the single pixels are strings
    void Put(uint32_t code);  // a code, in the width of the moment
    // The run at pixels[i] of the pixel value that ends the string cur, itself a run of that
    // value: taken whole; returns where the run ends, and leaves cur at the string it ends in.
    size_t TakeRun(const uint8_t* pixels, size_t i, size_t n, uint32_t& cur);
    void PutByte(uint8_t b);  // into the current sub-block

    // By code: the string's last pixel (bits 16 to 23) and the code of the string followed by
    // that pixel once more (bits 0 to 15; 0: no such string yet, as no string but a single
    // pixel has a code below kFirstFree).
    static constexpr uint32_t kCodes = 4096;
    std::vector<uint32_t> codes_;
    std::vector<uint32_t> slots_;      // every other string, hashed by its key
    std::vector<uint16_t> usedSlots_;  // the slots filled since the table was last fresh
    // By code: the length of the run of one pixel value the string is (0: it is not one).
    std::vector<uint16_t> runLength_;
    // By pixel value: the codes of its runs, of length 1 (the value itself), 2, 3 and on to
    // the longest in the table (a run is added only once the one a pixel shorter is there).
    std::vector<std::vector<uint16_t>> runs_;
    std::vector<uint8_t>* out_ = nullptr;
    size_t blockAt_ = 0;     // where the current sub-block's length byte is in *out_
    int current_ = kNoCode;  // the code of the string matched so far
    uint32_t nextCode_ = kFirstFree;
    int width_ = kPixelBits + 1;
    uint32_t widthLimit_ = 1u << (kPixelBits + 1);
    uint64_t bits_ = 0;  // bits not yet put in bytes, lowest first
    int bitCount_ = 0;
};

}  // namespace zp
