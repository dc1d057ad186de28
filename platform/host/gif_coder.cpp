// gif_coder.cpp — the recording's palette and the giflib encoder set up for it.
#include "host/gif_coder.h"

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
    if (!ok_ || f.width <= 0 || f.height <= 0 || f.width > static_cast<int>(row_.size()))
        return false;
    std::vector<uint8_t> coded;
    sink_ = &coded;
    bool ok = EGifPutImageDesc(gif_, 0, 0, f.width, f.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < f.height; ++y) {
        const uint32_t* src = f.pixels.data() + static_cast<size_t>(y) * f.width;
        for (int x = 0; x < f.width; ++x) row_[static_cast<size_t>(x)] = Map(src[x]);
        ok = EGifPutLine(gif_, row_.data(), f.width) == GIF_OK;
    }
    sink_ = nullptr;
    // Kept without its descriptor, which each writing puts with its own place.
    if (!ok || coded.size() <= kGifImageDescBytes || coded[0] != 0x2C) return ok_ = false;
    f.data.assign(coded.begin() + kGifImageDescBytes, coded.end());
    return true;
}

int GifFrameCoder::Out(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* self = static_cast<GifFrameCoder*>(gif->UserData);
    if (self->sink_) self->sink_->insert(self->sink_->end(), bytes, bytes + n);
    return n;
}

uint8_t GifFrameCoder::Map(uint32_t rgb) {
    if (haveLast_ && rgb == lastRgb_) return lastIndex_;  // runs of one colour are common
    // One slot per colour's hash; a colour that meets another in its slot takes it over,
    // so a picture of many colours (a photograph for a desktop) costs a search per miss
    // and no more memory.
    ColourSlot& slot = colours_[(rgb * 2654435761u) >> (32 - kColourBits)];
    if (!slot.used || slot.rgb != rgb) slot = ColourSlot{rgb, NearestColour(rgb), true};
    lastRgb_ = rgb;
    lastIndex_ = slot.index;
    haveLast_ = true;
    return slot.index;
}

}  // namespace zp
