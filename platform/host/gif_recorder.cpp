// gif_recorder.cpp — the animated GIF recording: which frames are written, and when (giflib).
#include "host/gif_recorder.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/bytes.h"
#include "host/gif_coder.h"
#include "host/gif_frame_cache.h"
#include "host/gif_writer.h"

namespace zp {

bool PictureFilesBuilt() { return true; }

namespace {

// Where the n pixels at a and b first differ (n: nowhere). Blocks of 8 first, compared as
// 32 bytes (which the compiler does in a few wide loads), then pixel by pixel.
int FirstDifference(const uint32_t* a, const uint32_t* b, int n) {
    int x = 0;
    while (x + 8 <= n && std::memcmp(a + x, b + x, 32) == 0) x += 8;
    while (x < n && a[x] == b[x]) ++x;
    return x;
}

// Just past the last of the n pixels where a and b differ (0: nowhere).
int DifferenceEnd(const uint32_t* a, const uint32_t* b, int n) {
    int x = n;
    while (x >= 8 && std::memcmp(a + x - 8, b + x - 8, 32) == 0) x -= 8;
    while (x > 0 && a[x - 1] == b[x - 1]) --x;
    return x;
}

}  // namespace

int GifRecorder::Out(void* gif, const uint8_t* bytes, int n) {
    static_cast<GifRecorder*>(static_cast<GifFileType*>(gif)->UserData)
        ->Put(bytes, static_cast<size_t>(n));
    return n;
}

void GifRecorder::Put(const uint8_t* bytes, size_t n) {
    out_->bytes.insert(out_->bytes.end(), bytes, bytes + n);
    if (writer_ && out_->Full()) Flush();
}

void GifRecorder::PutFrame(const std::shared_ptr<GifFrame>& f) {
    if (writer_) {
        out_->Add(out_->bytes.size(), f);
        if (out_->Full()) Flush();
        return;
    }
    if (f->data.empty() && !coder_->Code(*f)) failed_ = true;
    out_->bytes.insert(out_->bytes.end(), f->data.begin(), f->data.end());
}

void GifRecorder::Flush() {
    if (!writer_ || out_->Empty()) return;
    writer_->Append(out_);
}

void GifRecorder::Drain() {
    Flush();
    if (writer_) writer_->Drain();
}

GifRecorder::GifRecorder(int width, int height, std::string streamTo, size_t cacheBytes)
    : w_(width),
      h_(height),
      coder_(std::make_unique<GifFrameCoder>()),
      cache_(std::make_unique<GifFrameCache>(width, cacheBytes, *coder_)),
      out_(std::make_unique<GifChunk>()),
      streamTo_(std::move(streamTo)),
      tilesW_((width + kTile - 1) / kTile),
      staleTiles_(static_cast<size_t>(tilesW_) * ((height + kTile - 1) / kTile), 0) {
    if (!streamTo_.empty()) {
        writer_ = std::make_unique<GifFileWriter>(streamTo_);
        out_->Reserve();
    }
    bool ok = false;
    GifFileType* gif = OpenGifEncoder(
        this, [](GifFileType* g, const GifByteType* b, int n) { return Out(g, b, n); }, width,
        height, &ok);
    gif_ = gif;
    if (!gif) {
        failed_ = true;
        return;
    }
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
    if (writer_) {
        // Never finished (the run did not get to Write): no half file is left behind.
        writer_.reset();
        RemoveHalfRecording(streamTo_);
    }
}

void GifRecorder::Offer(const uint32_t* pixels, uint32_t ms, const PixelRect& mayHaveChanged,
                        std::span<const uint64_t> drawnAs) {
    if (haveOffer_ && ms != curMs_) Settle();
    // Another offer at the first moment: the first frame coded from the first offer is not
    // the one that counts.
    if (haveOffer_ && !firstCoded_.empty()) std::vector<uint8_t>().swap(firstCoded_);
    if (!haveOffer_ || ms > curMs_) curMs_ = ms;
    PixelRect look{std::max(mayHaveChanged.left, 0), std::max(mayHaveChanged.top, 0),
                   std::min(mayHaveChanged.right, w_), std::min(mayHaveChanged.bottom, h_)};
    if (!haveOffer_) look = {0, 0, w_, h_};
    // An area alone at its moment, with words: the entry made for them has its pixels, and
    // neither they nor the screen's are looked at. (A moment that will be merged into the
    // held frame is looked at in full.)
    const bool merging = held_ && Centis(curMs_) == Centis(heldMs_);
    if (haveOffer_ && dirty_.Empty() && !merging && cache_->KeepsFrames() && !drawnAs.empty() &&
        !look.Empty())
        return OfferByWords(pixels, look, drawnAs);
    // The frame this offer ends in reaches over the areas of earlier offers at this moment,
    // and over the held frame when it is merged into it.
    PixelRect reach = look;
    reach.Add(dirty_);
    if (merging) reach.Add(heldRect_);
    PixelRect unknown;  // inside look, where what the screen showed before is not known
    PixelRect changed;
    if (haveOffer_ && !screenKept_ && !reach.Empty()) {
        // No copy of the screen was kept since the first frame (the offers since came with
        // words): what the screen showed inside look is not known, and all of it counts as
        // changed. Outside look it still shows what it showed then: the copy starts now.
        KeepScreen(pixels);
        unknown = look;
        look = {};
    } else if (anyStale_) {
        // Where screen_ was left behind, outside look the screen still shows what it showed at
        // the last offer; inside look what it showed then is not known, and that part counts
        // as changed. All of reach is brought back.
        BringBack(pixels, reach, look, unknown);
    }
    // The first frame is too big to keep: it is coded at once, straight from the screen, and
    // no copy of the screen is made until an offer without words needs one.
    const bool firstFrame =
        !haveOffer_ && cache_->KeepsFrames() && w_ > 0 && h_ > 0 && cache_->TooBigToKeep(look);
    if (firstFrame) {
        coder_->CodeRows(pixels, static_cast<size_t>(w_), w_, h_, firstCoded_);
        changed = look;
        look = {};
    } else if (!haveOffer_) {
        KeepScreen(pixels);
        changed = look;
        look = {};
    }
    for (int y = look.top; y < look.bottom && look.left < look.right; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y) * w_;
        uint32_t* dst = screen_.data() + static_cast<size_t>(y) * w_;
        int x0 = look.left, x1 = look.right;
        x0 += FirstDifference(src + x0, dst + x0, x1 - x0);
        if (x0 == x1) continue;  // the row is as it was
        x1 = x0 + DifferenceEnd(src + x0, dst + x0, x1 - x0);
        std::memcpy(dst + x0, src + x0, sizeof(uint32_t) * static_cast<size_t>(x1 - x0));
        changed.Add({x0, y, x1, y + 1});
    }
    changed.Add(unknown);
    dirty_.Add(changed);
    pendingEntry_ = -1;
    haveOffer_ = true;
}

void GifRecorder::OfferByWords(const uint32_t* pixels, const PixelRect& look,
                               std::span<const uint64_t> drawnAs) {
    // Most often the area that followed the last one met the time before.
    const int hint = lastByWords_ >= 0 ? cache_->at(lastByWords_).nextByWords : -1;
    int e = cache_->FindMadeFor(drawnAs, look, hint);
    if (e >= 0 && held_ && e == heldEntry_ && look.left == heldRect_.left &&
        look.top == heldRect_.top && look.right == heldRect_.right &&
        look.bottom == heldRect_.bottom) {
        // Drawn again as the frame shown, in its place (a picture that does not move): nothing
        // changed, and that frame only lasts longer.
        if (lastByWords_ >= 0) cache_->at(lastByWords_).nextByWords = e;
        lastByWords_ = e;
        return;
    }
    if (e >= 0) {
        ++framesFromWords_;
    } else {
        // Met for the first time: the frame is the whole area, so that its entry can stand
        // for these words from now on.
        e = cache_->AddMadeFor(drawnAs, pixels, look);
    }
    if (lastByWords_ >= 0) cache_->at(lastByWords_).nextByWords = e;
    lastByWords_ = e;
    MarkStale(look);
    dirty_ = look;
    pendingEntry_ = e;
}

void GifRecorder::KeepScreen(const uint32_t* pixels) {
    screen_ = PixelBlock(static_cast<size_t>(w_) * h_, PixelBlock::Start::Overwrite);
    std::memcpy(screen_.data(), pixels, sizeof(uint32_t) * screen_.size());
    std::fill(staleTiles_.begin(), staleTiles_.end(), uint8_t{0});
    anyStale_ = false;
    markedTiles_ = {};
    screenKept_ = true;
}

void GifRecorder::MarkStale(const PixelRect& r) {
    // r lies on the screen: its coordinates are not negative.
    auto tile = [](int v) { return static_cast<int>(static_cast<unsigned>(v) / kTile); };
    const PixelRect tiles{tile(r.left), tile(r.top), tile(r.right - 1) + 1, tile(r.bottom - 1) + 1};
    if (tiles == markedTiles_) return;  // marked already, and none brought back since
    for (int ty = tiles.top; ty < tiles.bottom; ++ty)
        std::memset(staleTiles_.data() + static_cast<size_t>(ty) * tilesW_ + tiles.left, 1,
                    static_cast<size_t>(tiles.Width()));
    markedTiles_ = tiles;
    anyStale_ = true;
}

void GifRecorder::BringBack(const uint32_t* pixels, const PixelRect& r, const PixelRect& look,
                            PixelRect& unknown) {
    if (r.Empty()) return;
    for (int ty = r.top / kTile; ty <= (r.bottom - 1) / kTile; ++ty)
        for (int tx = r.left / kTile; tx <= (r.right - 1) / kTile; ++tx) {
            uint8_t& stale = staleTiles_[static_cast<size_t>(ty) * tilesW_ + tx];
            if (!stale) continue;
            stale = 0;
            markedTiles_ = {};
            const PixelRect t{tx * kTile, ty * kTile, std::min((tx + 1) * kTile, w_),
                              std::min((ty + 1) * kTile, h_)};
            for (int y = t.top; y < t.bottom; ++y) {
                const size_t at = static_cast<size_t>(y) * w_ + t.left;
                std::memcpy(screen_.data() + at, pixels + at,
                            sizeof(uint32_t) * static_cast<size_t>(t.Width()));
            }
            unknown.Add({std::max(t.left, look.left), std::max(t.top, look.top),
                         std::min(t.right, look.right), std::min(t.bottom, look.bottom)});
        }
}

void GifRecorder::Settle() {
    if (dirty_.Empty()) return;  // the frame shown goes on
    // A frame too short to show on its own is merged into the held one.
    const bool merge = held_ && Centis(curMs_) == Centis(heldMs_);
    if (held_ && !merge) Emit(heldEntry_, heldRect_, heldMs_, curMs_);
    if (merge) {
        // The offers of this moment were looked at in full (see Offer): screen_ is the screen.
        // A held frame too big to keep is not written now: it gives way to the merged one.
        if (heldEntry_ >= 0 && cache_->at(heldEntry_).unkept) cache_->Forget(heldEntry_);
        heldRect_.Add(dirty_);
        heldEntry_ = cache_->FindOrAdd(screen_.data(), heldRect_);
    } else {
        heldRect_ = dirty_;
        heldMs_ = curMs_;
        if (!firstCoded_.empty())
            heldEntry_ = cache_->AddCoded(heldRect_, std::move(firstCoded_));
        else if (pendingEntry_ >= 0)
            heldEntry_ = pendingEntry_;
        else
            heldEntry_ = cache_->FindOrAdd(screen_.data(), heldRect_);
        firstCoded_.clear();
    }
    held_ = true;
    dirty_ = {};
    pendingEntry_ = -1;
}

// ---------------------------------------------------------------- writing a frame

void GifRecorder::Emit(int entry, const PixelRect& r, uint32_t startMs, uint32_t endMs) {
    if (failed_ || !gif_ || entry < 0) return;
    // By reference: a copy would take and drop a count the writer's thread also changes.
    // (The entry stays until NoteWritten, below.)
    const std::shared_ptr<GifFrame>& frame = cache_->at(entry).frame;
    if (!frame) return;
    const int delay = std::clamp(Centis(endMs) - Centis(startMs), 1, 65535);
    if (delay != headDelay_ && !SetHeadDelay(delay)) {
        failed_ = true;
        return;
    }
    // The control extension, then the image descriptor at the frame's own place; then the
    // code size and data, coded once for each frame. The file's own encoder writes no image:
    // only the header before these, the trailer after.
    uint8_t* desc = head_.data() + 8;
    SetU16(desc + 1, static_cast<uint16_t>(r.left));
    SetU16(desc + 3, static_cast<uint16_t>(r.top));
    SetU16(desc + 5, static_cast<uint16_t>(r.right - r.left));
    SetU16(desc + 7, static_cast<uint16_t>(r.bottom - r.top));
    if (writer_) {
        // The writer's chunk takes the head and the frame (the saver's step: every tick).
        GifChunk& c = *out_;
        c.bytes.insert(c.bytes.end(), head_.begin(), head_.end());
        c.Add(c.bytes.size(), frame);
        if (c.Full()) Flush();
    } else {
        Put(head_.data(), head_.size());
        PutFrame(frame);
    }
    if (cache_->NoteWritten(entry, pendingEntry_)) ++framesReused_;
    ++framesWritten_;
}

bool GifRecorder::SetHeadDelay(int centis) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = centis;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    if (EGifGCBToExtension(&gcb, ext) != 4) return false;
    // The extension and the descriptor as giflib writes them: no colour table of the frame's
    // own, not interlaced.
    head_.assign(kGifFrameHeadBytes, 0);
    head_[0] = 0x21;
    head_[1] = GRAPHICS_EXT_FUNC_CODE;
    head_[2] = 4;
    std::memcpy(head_.data() + 3, ext, 4);
    head_[8] = 0x2C;
    headDelay_ = centis;
    return true;
}

bool GifRecorder::Write(const std::string& path, uint32_t endMs, std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    if (!gif_) return fail("the GIF encoder could not start");
    if (haveOffer_) Settle();
    if (held_) {
        Emit(heldEntry_, heldRect_, heldMs_, std::max(endMs, heldMs_));
        held_ = false;
    }
    int err = 0;
    bool closed = EGifCloseFile(static_cast<GifFileType*>(gif_), &err) == GIF_OK;
    gif_ = nullptr;
    if (!streamTo_.empty()) {
        // The bytes went to the file as they came: finish it, or take it away.
        Flush();
        const bool written = writer_ && writer_->Finish();
        if (writer_ && writer_->codingFailed()) failed_ = true;
        writer_.reset();
        std::string why;
        if (failed_ || !closed)
            why = "the GIF encoder failed";
        else if (framesWritten_ == 0)
            why = "nothing was shown on the screen";
        else if (!written || path != streamTo_)
            why = "cannot write " + path;
        if (why.empty()) return true;
        RemoveHalfRecording(streamTo_);
        return fail(why);
    }
    if (failed_ || !closed) return fail("the GIF encoder failed");
    if (framesWritten_ == 0) return fail("nothing was shown on the screen");
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out_->bytes.data()),
            static_cast<std::streamsize>(out_->bytes.size()));
    f.close();
    if (!f) return fail("cannot write " + path);
    return true;
}

}  // namespace zp
