// gif_recorder.cpp — the animated GIF recording (giflib).
#include "host/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace zp {

bool PictureFilesBuilt() { return true; }

void PixelRect::Add(const PixelRect& o) {
    if (o.Empty()) return;
    if (Empty()) {
        *this = o;
        return;
    }
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
}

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

// ---------------------------------------------------------------- GIF

namespace {
constexpr size_t kFlushBytes = 64 * 1024;  // encoded bytes kept before they go to the file
}  // namespace

int GifRecorder::Out(void* gif, const uint8_t* bytes, int n) {
    auto* self = static_cast<GifRecorder*>(static_cast<GifFileType*>(gif)->UserData);
    self->out_.insert(self->out_.end(), bytes, bytes + n);
    if (self->file_ && self->out_.size() >= kFlushBytes) self->Flush();
    return n;
}

void GifRecorder::Flush() {
    if (!file_ || out_.empty()) return;
    if (std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) fileFailed_ = true;
    out_.clear();
}

GifRecorder::GifRecorder(int width, int height, std::string streamTo)
    : w_(width),
      h_(height),
      rgb_(static_cast<size_t>(width) * height, 0),
      idx_(static_cast<size_t>(width) * height, 0),
      streamTo_(std::move(streamTo)),
      colours_(kColourSlots) {
    if (!streamTo_.empty()) {
        file_ = std::fopen(streamTo_.c_str(), "wb");
        if (!file_) fileFailed_ = true;
    }
    int err = 0;
    GifFileType* gif = EGifOpen(
        this, [](GifFileType* g, const GifByteType* b, int n) { return Out(g, b, n); }, &err);
    gif_ = gif;
    if (!gif) {
        failed_ = true;
        return;
    }
    EGifSetGifVersion(gif, true);
    const auto& pal = RecordingPalette();
    GifColorType colours[256] = {};
    for (size_t i = 0; i < pal.size() && i < 256; ++i) {
        colours[i].Red = static_cast<GifByteType>(pal[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(pal[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(pal[i]);
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Loop for ever.
    static const GifByteType kApp[] = "NETSCAPE2.0";
    static const GifByteType kLoop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kApp) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    failed_ = !ok;
}

GifRecorder::~GifRecorder() {
    if (gif_) EGifCloseFile(static_cast<GifFileType*>(gif_), nullptr);
    if (file_) {
        // Never finished (the run did not get to Write): no half file is left behind.
        std::fclose(file_);
        std::remove(streamTo_.c_str());
    }
}

inline uint8_t GifRecorder::Map(uint32_t rgb) {
    if (haveLast_ && rgb == lastRgb_) return lastIndex_;  // runs of one colour are common
    return MapSlow(rgb);
}

uint8_t GifRecorder::MapSlow(uint32_t rgb) {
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

void GifRecorder::Offer(const uint32_t* pixels, uint32_t ms, const PixelRect& mayHaveChanged) {
    if (haveOffer_ && ms != curMs_) Settle();
    if (!haveOffer_ || ms > curMs_) curMs_ = ms;
    PixelRect look{std::max(mayHaveChanged.left, 0), std::max(mayHaveChanged.top, 0),
                   std::min(mayHaveChanged.right, w_), std::min(mayHaveChanged.bottom, h_)};
    if (!haveOffer_) look = {0, 0, w_, h_};
    PixelRect changed;
    for (int y = look.top; y < look.bottom && look.left < look.right; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y) * w_;
        uint32_t* dst = rgb_.data() + static_cast<size_t>(y) * w_;
        const size_t span = sizeof(uint32_t) * static_cast<size_t>(look.right - look.left);
        if (haveOffer_ && std::memcmp(src + look.left, dst + look.left, span) == 0) continue;
        int x0 = look.left, x1 = look.right;
        if (haveOffer_) {
            while (src[x0] == dst[x0]) ++x0;
            while (src[x1 - 1] == dst[x1 - 1]) --x1;
        }
        uint8_t* ix = idx_.data() + static_cast<size_t>(y) * w_;
        for (int x = x0; x < x1; ++x) {
            dst[x] = src[x];
            ix[x] = Map(src[x]);
        }
        changed.Add({x0, y, x1, y + 1});
    }
    dirty_.Add(changed);
    haveOffer_ = true;
}

void GifRecorder::Settle() {
    if (dirty_.Empty()) return;  // the frame shown goes on
    if (held_ && Centis(curMs_) != Centis(heldMs_)) {
        Emit(heldRect_, heldMs_, curMs_);
        heldRect_ = dirty_;
        heldMs_ = curMs_;
    } else if (held_) {
        heldRect_.Add(dirty_);  // too short to show on its own: merge into the held frame
    } else {
        heldRect_ = dirty_;
        heldMs_ = curMs_;
    }
    held_ = true;
    const int rw = heldRect_.right - heldRect_.left;
    heldPixels_.resize(static_cast<size_t>(rw) * (heldRect_.bottom - heldRect_.top));
    for (int y = heldRect_.top; y < heldRect_.bottom; ++y)
        std::memcpy(heldPixels_.data() + static_cast<size_t>(y - heldRect_.top) * rw,
                    idx_.data() + static_cast<size_t>(y) * w_ + heldRect_.left, rw);
    dirty_ = {};
}

void GifRecorder::Emit(const PixelRect& r, uint32_t startMs, uint32_t endMs) {
    auto* gif = static_cast<GifFileType*>(gif_);
    if (failed_ || !gif) return;
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = std::clamp(Centis(endMs) - Centis(startMs), 1, 65535);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK &&
              EGifPutImageDesc(gif, r.left, r.top, rw, rh, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < rh; ++y)
        ok = EGifPutLine(gif, heldPixels_.data() + static_cast<size_t>(y) * rw, rw) == GIF_OK;
    if (!ok)
        failed_ = true;
    else
        ++framesWritten_;
}

bool GifRecorder::Write(const std::string& path, uint32_t endMs, std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    if (!gif_) return fail("the GIF encoder could not start");
    if (haveOffer_) Settle();
    if (held_) {
        Emit(heldRect_, heldMs_, std::max(endMs, heldMs_));
        held_ = false;
    }
    int err = 0;
    bool closed = EGifCloseFile(static_cast<GifFileType*>(gif_), &err) == GIF_OK;
    gif_ = nullptr;
    if (!streamTo_.empty()) {
        // The bytes went to the file as they came: finish it, or take it away.
        Flush();
        bool written = file_ && !fileFailed_;
        if (file_ && std::fclose(file_) != 0) written = false;
        file_ = nullptr;
        std::string why;
        if (failed_ || !closed)
            why = "the GIF encoder failed";
        else if (framesWritten_ == 0)
            why = "nothing was shown on the screen";
        else if (!written || path != streamTo_)
            why = "cannot write " + path;
        if (why.empty()) return true;
        std::remove(streamTo_.c_str());
        return fail(why);
    }
    if (failed_ || !closed) return fail("the GIF encoder failed");
    if (framesWritten_ == 0) return fail("nothing was shown on the screen");
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out_.data()), static_cast<std::streamsize>(out_.size()));
    f.close();
    if (!f) return fail("cannot write " + path);
    return true;
}

}  // namespace zp
