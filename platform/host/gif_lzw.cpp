// gif_lzw.cpp — the LZW coder of a GIF image's pixels (see gif_lzw.h).
//
// The codes are those of the GIF89a format, in the order and widths giflib's encoder gives
// them: a clear code first; a string's code when the string and the next pixel are not in the
// table, the two then added as the next free code; a clear code and a fresh table when the
// codes run out at 4095; the width grows by a bit once the next free code no longer fits,
// checked after each code is put. The bytes go in sub-blocks of 255 at most.
#include "host/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace zp {

GifLzwCoder::GifLzwCoder()
    : codes_(kCodes, 0),
      slots_(size_t{1} << kSlotBits, kEmpty),
      runLength_(kCodes, 0),
      runs_(kClearCode) {
    for (auto& r : runs_) r.reserve(64);
    usedSlots_.reserve(kCodes);
}

void GifLzwCoder::Reset() {
    for (uint32_t c = 0; c < kClearCode; ++c) {  // the single pixels
        codes_[c] = c << 16;
        runLength_[c] = 1;
        runs_[c].assign(1, static_cast<uint16_t>(c));
    }
    // Only the slots filled are emptied: a small image fills few of them.
    for (const uint16_t s : usedSlots_) slots_[s] = kEmpty;
    usedSlots_.clear();
    nextCode_ = kFirstFree;
    width_ = kPixelBits + 1;
    widthLimit_ = 1u << width_;
}

void GifLzwCoder::Begin(std::vector<uint8_t>& out) {
    out_ = &out;
    out.push_back(kPixelBits);  // the code size
    blockAt_ = out.size();
    out.push_back(0);  // the first sub-block's length, set when it is full or the image ends
    current_ = kNoCode;
    bits_ = 0;
    bitCount_ = 0;
    Reset();
    Put(kClearCode);
}

void GifLzwCoder::PutByte(uint8_t b) {
    std::vector<uint8_t>& out = *out_;
    out.push_back(b);
    if (out.size() - blockAt_ - 1 == 255) {
        out[blockAt_] = 255;
        blockAt_ = out.size();
        out.push_back(0);
    }
}

void GifLzwCoder::Put(uint32_t code) {
    bits_ |= uint64_t{code} << bitCount_;
    bitCount_ += width_;
    while (bitCount_ >= 8) {
        PutByte(static_cast<uint8_t>(bits_));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
    if (nextCode_ >= widthLimit_ && code <= kCodeLimit) widthLimit_ = 1u << ++width_;
}

void GifLzwCoder::Add(const uint8_t* pixels, size_t n) {
    size_t i = 0;
    if (current_ == kNoCode) {
        if (n == 0) return;
        current_ = pixels[i++];
    }
    uint32_t cur = static_cast<uint32_t>(current_);
    constexpr uint32_t kMask = (1u << kSlotBits) - 1;
    uint32_t* const codes = codes_.data();
    uint32_t* const slots = slots_.data();
    for (; i < n; ++i) {
        const uint32_t pixel = pixels[i];
        const uint32_t known = codes[cur];
        uint32_t* where;  // where the string and pixel go when they are not in the table
        if (pixel == known >> 16) {
            if (runLength_[cur] != 0) {  // a run of one value goes on
                i = TakeRun(pixels, i, n, cur) - 1;
                continue;
            }
            // The string's last pixel once more: its own slot of the code table.
            if (known & 0xFFFF) {
                cur = known & 0xFFFF;
                continue;
            }
            where = nullptr;
        } else {
            const uint32_t key = cur << kPixelBits | pixel;
            uint32_t s = (key * 2654435761u) >> (32 - kSlotBits);
            uint32_t e;
            while ((e = slots[s]) != kEmpty && e >> 12 != key) s = (s + 1) & kMask;
            if (e != kEmpty) {
                cur = e & 0xFFF;  // the string goes on
                continue;
            }
            where = slots + s;
        }
        Put(cur);
        if (nextCode_ >= kCodeLimit) {
            Put(kClearCode);
            Reset();
        } else {
            const uint32_t code = nextCode_++;
            codes[code] = pixel << 16;
            runLength_[code] = 0;  // cur was no run of this pixel (TakeRun makes those)
            if (where) {
                *where = (cur << kPixelBits | pixel) << 12 | code;
                usedSlots_.push_back(static_cast<uint16_t>(where - slots));
            } else
                codes[cur] |= code;
        }
        cur = pixel;
    }
    current_ = static_cast<int>(cur);
}

size_t GifLzwCoder::TakeRun(const uint8_t* pixels, size_t i, size_t n, uint32_t& cur) {
    const uint8_t pixel = pixels[i];
    size_t end = i + 1;
    const uint64_t all = 0x0101010101010101ull * pixel;
    for (uint64_t word; end + 8 <= n; end += 8) {  // eight pixels at a time
        std::memcpy(&word, pixels + end, 8);
        if (word != all) break;
    }
    while (end < n && pixels[end] == pixel) ++end;
    size_t left = end - i;            // pixels of the run still to take
    size_t length = runLength_[cur];  // of the run cur stands for
    for (;;) {
        std::vector<uint16_t>& runs = runs_[pixel];  // again after a fresh table
        const size_t longest = runs.size();
        if (length + left <= longest) {
            cur = runs[length + left - 1];
            return end;
        }
        // The longest run in the table, then one pixel more: that string is new. Its code
        // is the next free one, and the one pixel starts the next string.
        left -= longest - length + 1;
        const uint32_t code = runs[longest - 1];
        Put(code);
        if (nextCode_ >= kCodeLimit) {
            Put(kClearCode);
            Reset();
        } else {
            const uint32_t added = nextCode_++;
            codes_[added] = uint32_t{pixel} << 16;
            codes_[code] |= added;
            runLength_[added] = static_cast<uint16_t>(longest + 1);
            runs.push_back(static_cast<uint16_t>(added));
        }
        cur = pixel;
        length = 1;
        if (left == 0) return end;
    }
}

void GifLzwCoder::End() {
    if (current_ != kNoCode) Put(static_cast<uint32_t>(current_));
    Put(kEndCode);
    while (bitCount_ > 0) {
        PutByte(static_cast<uint8_t>(bits_));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
    bits_ = 0;
    bitCount_ = 0;
    std::vector<uint8_t>& out = *out_;
    const size_t open = out.size() - blockAt_ - 1;
    if (open > 0) {
        out[blockAt_] = static_cast<uint8_t>(open);
        out.push_back(0);  // the terminator
    }                      // else the empty block's length byte, 0, is the terminator
    out_ = nullptr;
    current_ = kNoCode;
}

}  // namespace zp
