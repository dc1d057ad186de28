// gif_coder.cpp — the recording's palette, the giflib encoder of the file set up for it, and
// the coder of frames.
#include "host/gif_coder.h"

#include <algorithm>
#include <cstring>

namespace zp {

const std::vector<uint32_t>& RecordingPalette() {
    static const std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> p = {
            0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
        };
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(static_cast<uint32_t>((r * 51) << 16 | (g * 51) << 8 | b * 51));
        // Greys between the cube's own: 8, 18, ... 238.
        for (int i = 0; i < 24; ++i) {
            uint32_t v = static_cast<uint32_t>(8 + 10 * i);
            p.push_back(v << 16 | v << 8 | v);
        }
        return p;
    }();
    return palette;
}

uint8_t NearestColour(uint32_t rgb) {
    const auto& pal = RecordingPalette();
    int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < pal.size(); ++i) {
        int dr = r - static_cast<int>((pal[i] >> 16) & 0xFF);
        int dg = g - static_cast<int>((pal[i] >> 8) & 0xFF);
        int db = b - static_cast<int>(pal[i] & 0xFF);
        long d = 1L * dr * dr + 1L * dg * dg + 1L * db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

GifFileType* OpenGifEncoder(void* user, OutputFunc out, int width, int height, bool* ok) {
    *ok = false;
    int err = 0;
    GifFileType* gif = EGifOpen(user, out, &err);
    if (!gif) return nullptr;
    EGifSetGifVersion(gif, true);
    const auto& pal = RecordingPalette();
    GifColorType colours[256] = {};
    for (size_t i = 0; i < pal.size() && i < 256; ++i) {
        colours[i].Red = static_cast<GifByteType>(pal[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(pal[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(pal[i]);
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    *ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    return gif;
}

bool GifFrameCoder::Code(GifFrame& f) {
    if (f.width <= 0 || f.height <= 0 || f.pixels.size() < static_cast<size_t>(f.width) * f.height)
        return false;
    f.data.clear();
    CodeRows(f.pixels.data(), static_cast<size_t>(f.width), f.width, f.height, f.data);
    return true;
}

void GifFrameCoder::CodeRows(const uint32_t* rows, size_t stride, int width, int height,
                             std::vector<uint8_t>& out) {
    Begin(out);
    for (int y = 0; y < height && width > 0; ++y)
        AddRow(rows + static_cast<size_t>(y) * stride, width);
    End();
}

void GifFrameCoder::Begin(std::vector<uint8_t>& out) {
    lzw_.Begin(out);
    rgb_ = 0;
    entry_ = Map(0);
}

void GifFrameCoder::AddRow(const uint32_t* src, int width) {
    row_.resize(static_cast<size_t>(width));
    uint8_t* const row = row_.data();
    // Blocks of eight pixels of the colour of the moment (most of a screen) are set at once,
    // the rest pixel by pixel up to the next block; only a new colour is looked up.
    uint32_t rgb = rgb_;
    uint8_t entry = entry_;
    for (int x = 0; x < width;) {
        const uint64_t eight = 0x0101010101010101ull * entry;
        for (; x + 8 <= width; x += 8) {
            uint32_t differs = 0;
            for (int k = 0; k < 8; ++k) differs |= src[x + k] ^ rgb;
            if (differs != 0) break;
            std::memcpy(row + x, &eight, 8);
        }
        for (const int stop = std::min(width, x + 8); x < stop; ++x) {
            if (src[x] != rgb) {
                rgb = src[x];
                entry = Map(rgb);
            }
            row[x] = entry;
        }
    }
    rgb_ = rgb;
    entry_ = entry;
    lzw_.Add(row, static_cast<size_t>(width));
}

void GifFrameCoder::End() { lzw_.End(); }

uint8_t GifFrameCoder::Map(uint32_t rgb) {
    // One slot per colour's hash; a colour that meets another in its slot takes it over,
    // so a picture of many colours (a photograph for a desktop) costs a search per miss
    // and no more memory.
    rgb &= 0xFFFFFF;
    uint32_t& slot = colours_.data()[(rgb * 2654435761u) >> (32 - kColourBits)];
    if (slot >> 8 != rgb) slot = rgb << 8 | NearestColour(rgb);
    return static_cast<uint8_t>(slot);
}

}  // namespace zp
