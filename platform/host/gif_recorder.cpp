// gif_recorder.cpp — the animated GIF recording (giflib).
#include "host/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/bytes.h"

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

// Encoded bytes and frames kept before they go to the file: each chunk wakes the writer, and
// a wake costs tens of microseconds on a virtual machine, so they are few (~300 an hour of
// the saver). A chunk holds frames by reference (their bytes are the writer's to make), and
// many may wait while the writer codes a large frame (the first, whole screen), so that the
// run does not wait for it; each waiting chunk takes about 20 KB.
constexpr size_t kChunkFrames = 256;
constexpr size_t kChunkBytes = 16 * 1024;
constexpr size_t kChunksWaiting = 64;
constexpr size_t kDescBytes = 10;              // an image descriptor
constexpr size_t kHeadBytes = 8 + kDescBytes;  // with the graphic control extension before it
// Frames met before are looked over each kSweepEvery frames written, and forgotten when
// not written in the last kMaxAge (a few passes of the saver across a wide screen).
constexpr uint64_t kSweepEvery = 1024, kMaxAge = 4096;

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

// A recording that did not end is taken away when it is a file of its own: a pipe, a device
// or a link (to /dev/stdout, say) named for the recording stays where it is.
void RemoveHalfRecording(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

uint64_t WordsHash(std::span<const uint64_t> words) {
    uint64_t h = 14695981039346656037ull;
    for (uint64_t w : words) h = (h ^ w) * 1099511628211ull;
    return h ^ (h >> 29);
}

}  // namespace

int GifRecorder::Out(void* gif, const uint8_t* bytes, int n) {
    static_cast<GifRecorder*>(static_cast<GifFileType*>(gif)->UserData)
        ->Put(bytes, static_cast<size_t>(n));
    return n;
}

namespace {

// A giflib encoder whose bytes go to out (user is its UserData), the screen already described
// to it: the recording's size and palette. ok says whether that went through; null when giflib
// could not start one.
GifFileType* OpenEncoder(void* user, OutputFunc out, int width, int height, bool* ok) {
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

}  // namespace

struct GifRecorder::Frame {
    int width = 0, height = 0;
    PixelBlock pixels;          // width x height, never changed once made
    std::vector<uint8_t> data;  // its code size, LZW sub-blocks and terminator; empty: not coded
};

struct GifRecorder::Chunk {
    std::vector<uint8_t> bytes;
    // Each frame's coded bytes come before bytes[at].
    std::vector<std::pair<size_t, std::shared_ptr<Frame>>> frames;
    bool Empty() const { return bytes.empty() && frames.empty(); }
    bool Full() const { return frames.size() >= kChunkFrames || bytes.size() >= kChunkBytes; }
    // Room for a full chunk (a chunk is filled a frame's head past kChunkBytes at most).
    void Reserve() {
        bytes.reserve(kChunkBytes + kHeadBytes);
        frames.reserve(kChunkFrames);
    }
    void Clear() {
        bytes.clear();
        frames.clear();  // lets go of frames forgotten since
    }
};

// The encoder of frames: the screen's palette and size, as the file's own encoder has them, so
// that an image's bytes are the same as that encoder would make.
class GifRecorder::Coder {
public:
    // The screen descriptor's bytes go nowhere (no sink yet): they are the file encoder's.
    Coder(int width, int height)
        : gif_(OpenEncoder(this, &Coder::Out, width, height, &ok_)),
          row_(static_cast<size_t>(std::max(width, 0))),
          colours_(kColourSlots) {}
    ~Coder() {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    // Codes f's pixels into f.data; false when the encoder failed.
    bool Code(Frame& f) {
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
        if (!ok || coded.size() <= kDescBytes || coded[0] != 0x2C) return ok_ = false;
        f.data.assign(coded.begin() + kDescBytes, coded.end());
        return true;
    }

private:
    static int Out(GifFileType* gif, const GifByteType* bytes, int n) {
        auto* self = static_cast<Coder*>(gif->UserData);
        if (self->sink_) self->sink_->insert(self->sink_->end(), bytes, bytes + n);
        return n;
    }
    uint8_t Map(uint32_t rgb) {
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

    // Before gif_: opening the encoder sets ok_ and writes through Out, which reads sink_.
    bool ok_ = false;
    std::vector<uint8_t>* sink_ = nullptr;
    GifFileType* gif_ = nullptr;
    std::vector<uint8_t> row_;  // one row in palette entries
    // Colours seen and their palette entries, in a table addressed by the colour itself
    // (the screen shows a few hundred colours at most, each finds its own slot).
    static constexpr int kColourBits = 16;
    static constexpr size_t kColourSlots = size_t{1} << kColourBits;
    struct ColourSlot {
        uint32_t rgb = 0;
        uint8_t index = 0;
        bool used = false;
    };
    std::vector<ColourSlot> colours_;
    uint32_t lastRgb_ = 0;
    uint8_t lastIndex_ = 0;
    bool haveLast_ = false;
};

// Writes chunks to a file, in order, on a thread of its own, coding their frames as it meets
// them: the run waits neither for the encoder nor for the kernel (which takes an hour's tens of
// megabytes, and first lets go of the file that was there, if any: tens of milliseconds for
// a recording as long). Past kChunksWaiting chunks the one who appends waits, so memory stays
// flat on a slow disk.
class GifRecorder::Writer {
public:
    Writer(std::string path, int width, int height)
        : path_(std::move(path)), coder_(width, height), thread_([this] { Run(); }) {}
    ~Writer() { Finish(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Takes chunk's bytes and frames and leaves it empty.
    void Append(std::unique_ptr<Chunk>& chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < kChunksWaiting; });
        queue_.push_back(std::move(chunk));
        if (!spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        } else {
            chunk = std::make_unique<Chunk>();
            chunk->Reserve();
        }
        if (idle_) work_.notify_one();  // a busy writer looks at the queue again anyway
    }
    // Waits until every byte appended so far is in the file.
    void Drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        flush_ = true;
        work_.notify_one();
        room_.wait(lock, [this] { return queue_.empty() && !writing_ && !flush_; });
    }
    // Writes what is left, closes the file and stops; false when the file could not be opened
    // or written, or a frame could not be coded (see codingFailed).
    bool Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        if (thread_.joinable()) thread_.join();
        return !failed_ && !codingFailed_;
    }
    // After Finish: a frame could not be coded.
    bool codingFailed() const { return codingFailed_; }

private:
    void Run() {
        Open();
        std::unique_lock<std::mutex> lock(mutex_);
        if (!file_) failed_ = true;
        for (;;) {
            idle_ = true;
            work_.wait(lock, [this] { return !queue_.empty() || stopping_ || flush_; });
            idle_ = false;
            if (queue_.empty() && flush_) {
                if (file_ && std::fflush(file_) != 0) failed_ = true;
                flush_ = false;
                room_.notify_all();
                continue;
            }
            if (queue_.empty()) break;
            std::unique_ptr<Chunk> chunk = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            lock.unlock();
            const bool ok = Write(*chunk);
            chunk->Clear();
            lock.lock();
            writing_ = false;
            if (!ok) failed_ = true;
            spare_.push_back(std::move(chunk));
            room_.notify_all();
        }
        if (file_ && !Close()) failed_ = true;
        file_ = nullptr;
    }
    // A file that is there is written over and cut to its new length at the end, not
    // emptied first: emptying a long recording costs the kernel tens of milliseconds at the
    // start, and on some file systems as many again at the close, to put its replacement on
    // disk first (a recording made again to the same path is the usual case). A file that
    // is not a regular one (a pipe, a device) is written as it is.
    void Open() {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return;
        struct stat st {};
        regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            return;
        }
        // Frames and the bytes between them come in pieces of a kilobyte or less.
        std::setvbuf(file_, nullptr, _IOFBF, kFileBuffer);
    }
    bool Close() {
        bool ok = std::fflush(file_) == 0;
        if (ok && regular_) ok = ::ftruncate(::fileno(file_), static_cast<off_t>(written_)) == 0;
        return std::fclose(file_) == 0 && ok;
    }
    bool Write(const Chunk& c) {
        size_t at = 0;
        bool ok = true;
        for (const auto& [before, frame] : c.frames) {
            ok = ok && Put(c.bytes.data() + at, before - at);
            at = before;
            if (frame->data.empty() && !coder_.Code(*frame)) codingFailed_ = true;
            ok = ok && Put(frame->data.data(), frame->data.size());
        }
        return ok && Put(c.bytes.data() + at, c.bytes.size() - at);
    }
    bool Put(const uint8_t* bytes, size_t n) {
        if (n == 0) return true;
        if (!file_ || std::fwrite(bytes, 1, n, file_) != n) return false;
        written_ += n;
        return true;
    }

    static constexpr size_t kFileBuffer = 128 * 1024;
    std::string path_;
    // The writer's thread's alone:
    std::FILE* file_ = nullptr;
    bool regular_ = false;  // a regular file (cut to its length at the end)
    uint64_t written_ = 0;
    Coder coder_;  // the writer's own: frames are coded here, off the run's thread
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<std::unique_ptr<Chunk>> queue_;
    std::vector<std::unique_ptr<Chunk>> spare_;
    bool writing_ = false, stopping_ = false, failed_ = false, idle_ = false, flush_ = false;
    bool codingFailed_ = false;  // the writer's thread alone touches it until Finish
    std::thread thread_;         // last: it starts once the rest is made
};

void GifRecorder::Put(const uint8_t* bytes, size_t n) {
    out_->bytes.insert(out_->bytes.end(), bytes, bytes + n);
    if (writer_ && out_->Full()) Flush();
}

void GifRecorder::PutFrame(const std::shared_ptr<Frame>& f) {
    if (writer_) {
        out_->frames.emplace_back(out_->bytes.size(), f);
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
      // The first offer writes every pixel (it looks at the whole screen).
      rgb_(static_cast<size_t>(width) * height, PixelBlock::Start::Overwrite),
      cacheBytes_(cacheBytes),
      out_(std::make_unique<Chunk>()),
      streamTo_(std::move(streamTo)),
      tilesW_((width + kTile - 1) / kTile),
      staleTiles_(static_cast<size_t>(tilesW_) * ((height + kTile - 1) / kTile), 0) {
    if (!streamTo_.empty()) {
        writer_ = std::make_unique<Writer>(streamTo_, width, height);
        out_->Reserve();
    }
    if (!writer_) coder_ = std::make_unique<Coder>(width, height);
    bool ok = false;
    GifFileType* gif = OpenEncoder(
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
    if (!haveOffer_ || ms > curMs_) curMs_ = ms;
    PixelRect look{std::max(mayHaveChanged.left, 0), std::max(mayHaveChanged.top, 0),
                   std::min(mayHaveChanged.right, w_), std::min(mayHaveChanged.bottom, h_)};
    if (!haveOffer_) look = {0, 0, w_, h_};
    // An area alone at its moment, drawn the way one was before: the entry made then has its
    // pixels, and neither they nor the screen's are looked at. (A moment that will be merged
    // into the held frame is looked at in full.)
    const bool merging = held_ && Centis(curMs_) == Centis(heldMs_);
    const bool alone = haveOffer_ && dirty_.Empty() && !merging && cacheBytes_ > 0 &&
                       !drawnAs.empty() && !look.Empty();
    if (alone) {
        // Most often the area that followed the last one met the time before.
        int e = -1;
        if (lastDrawn_ >= 0) {
            const int next = coded_[static_cast<size_t>(lastDrawn_)].nextDrawn;
            if (next >= 0 && Stands(coded_[static_cast<size_t>(next)], drawnAs, look)) e = next;
        }
        const uint64_t drawnHash = e >= 0 ? 0 : WordsHash(drawnAs);
        if (e < 0) e = FindDrawn(drawnAs, drawnHash, look);
        if (e >= 0 && held_ && e == heldCoded_ && look.left == heldRect_.left &&
            look.top == heldRect_.top && look.right == heldRect_.right &&
            look.bottom == heldRect_.bottom) {
            // Drawn again as the frame shown, in its place (a picture that does not move):
            // nothing changed, and that frame only lasts longer.
            if (lastDrawn_ >= 0) coded_[static_cast<size_t>(lastDrawn_)].nextDrawn = e;
            lastDrawn_ = e;
            return;
        }
        if (e >= 0) {
            ++framesFromWords_;
        } else {
            // Met for the first time: the frame is the whole area, so that its entry can
            // stand for these words from now on.
            e = NewEntry(look, pixels);
            Coded& c = coded_[static_cast<size_t>(e)];
            c.drawnAs.assign(drawnAs.begin(), drawnAs.end());
            c.drawnHash = drawnHash;
            byDrawn_.emplace(drawnHash, e);
        }
        if (lastDrawn_ >= 0) coded_[static_cast<size_t>(lastDrawn_)].nextDrawn = e;
        lastDrawn_ = e;
        MarkStale(look);
        dirty_ = look;
        pendingDrawn_ = e;
        return;
    }
    // Where rgb_ was left behind, outside look the screen still shows what it showed at the
    // last offer; inside look what it showed then is not known, and that part counts as
    // changed. The frame this offer ends in reaches over the areas of earlier offers at this
    // moment, and over the held frame when it is merged into it: all of that is brought back.
    PixelRect forced;
    if (anyStale_) {
        PixelRect reach = look;
        reach.Add(dirty_);
        if (merging) reach.Add(heldRect_);
        Repair(pixels, reach, look, forced);
    }
    PixelRect changed;
    for (int y = look.top; y < look.bottom && look.left < look.right; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y) * w_;
        uint32_t* dst = rgb_.data() + static_cast<size_t>(y) * w_;
        int x0 = look.left, x1 = look.right;
        if (haveOffer_) {
            x0 += FirstDifference(src + x0, dst + x0, x1 - x0);
            if (x0 == x1) continue;  // the row is as it was
            x1 = x0 + DifferenceEnd(src + x0, dst + x0, x1 - x0);
        }
        std::memcpy(dst + x0, src + x0, sizeof(uint32_t) * static_cast<size_t>(x1 - x0));
        changed.Add({x0, y, x1, y + 1});
    }
    changed.Add(forced);
    dirty_.Add(changed);
    pendingDrawn_ = -1;
    haveOffer_ = true;
}

void GifRecorder::MarkStale(const PixelRect& r) {
    for (int ty = r.top / kTile; ty <= (r.bottom - 1) / kTile; ++ty)
        std::memset(staleTiles_.data() + static_cast<size_t>(ty) * tilesW_ + r.left / kTile, 1,
                    static_cast<size_t>((r.right - 1) / kTile - r.left / kTile + 1));
    anyStale_ = true;
}

void GifRecorder::Repair(const uint32_t* pixels, const PixelRect& r, const PixelRect& look,
                         PixelRect& forced) {
    if (r.Empty()) return;
    for (int ty = r.top / kTile; ty <= (r.bottom - 1) / kTile; ++ty)
        for (int tx = r.left / kTile; tx <= (r.right - 1) / kTile; ++tx) {
            uint8_t& stale = staleTiles_[static_cast<size_t>(ty) * tilesW_ + tx];
            if (!stale) continue;
            stale = 0;
            const PixelRect t{tx * kTile, ty * kTile, std::min((tx + 1) * kTile, w_),
                              std::min((ty + 1) * kTile, h_)};
            for (int y = t.top; y < t.bottom; ++y) {
                const size_t at = static_cast<size_t>(y) * w_ + t.left;
                std::memcpy(rgb_.data() + at, pixels + at,
                            sizeof(uint32_t) * static_cast<size_t>(t.Width()));
            }
            forced.Add({std::max(t.left, look.left), std::max(t.top, look.top),
                        std::min(t.right, look.right), std::min(t.bottom, look.bottom)});
        }
}

void GifRecorder::Settle() {
    if (dirty_.Empty()) return;  // the frame shown goes on
    // A frame too short to show on its own is merged into the held one.
    const bool merge = held_ && Centis(curMs_) == Centis(heldMs_);
    if (held_ && !merge) Emit(heldCoded_, heldRect_, heldMs_, curMs_);
    if (merge) {
        // The offers of this moment were looked at in full (see Offer): rgb_ is the screen.
        // A held frame too big to keep is not written now: it gives way to the merged one.
        if (heldCoded_ >= 0 && coded_[static_cast<size_t>(heldCoded_)].once) Forget(heldCoded_);
        heldRect_.Add(dirty_);
        heldCoded_ = Find(heldRect_);
    } else {
        heldRect_ = dirty_;
        heldMs_ = curMs_;
        heldCoded_ = pendingDrawn_ >= 0 ? pendingDrawn_ : Find(heldRect_);
    }
    held_ = true;
    dirty_ = {};
    pendingDrawn_ = -1;
}

// ---------------------------------------------------------------- frames met before

bool GifRecorder::Holds(int coded, const PixelRect& r) const {
    if (coded < 0) return false;
    const Coded& c = coded_[static_cast<size_t>(coded)];
    const int rw = r.right - r.left;
    if (c.width != rw || c.height != r.bottom - r.top || !c.frame || c.once) return false;
    for (int y = 0; y < c.height; ++y)
        if (std::memcmp(c.frame->pixels.data() + static_cast<size_t>(y) * rw,
                        rgb_.data() + static_cast<size_t>(r.top + y) * w_ + r.left,
                        sizeof(uint32_t) * static_cast<size_t>(rw)) != 0)
            return false;
    return true;
}

uint64_t GifRecorder::HashOf(const uint32_t* screen, const PixelRect& r) const {
    // FNV-1a over the size and 64-bit words of the rows.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(static_cast<uint64_t>(r.right - r.left) << 32 | static_cast<uint32_t>(r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* p = screen + static_cast<size_t>(y) * w_ + r.left;
        int x = 0;
        for (; x + 2 <= r.right - r.left; x += 2) mix(uint64_t{p[x]} << 32 | p[x + 1]);
        if (x < r.right - r.left) mix(p[x]);
    }
    return h;
}

int GifRecorder::Find(const PixelRect& r) {
    // The frame that came after the last one written, the last one again (the middle of a
    // pass), then any frame of the same pixels.
    if (lastEmitted_ >= 0) {
        const int next = coded_[static_cast<size_t>(lastEmitted_)].next;
        if (Holds(next, r)) return next;
        if (Holds(lastEmitted_, r)) return lastEmitted_;
    }
    if (cacheBytes_ && TooBigToKeep(r)) return TakeOnce(r);
    if (cacheBytes_) {
        auto [from, to] = byHash_.equal_range(HashOf(rgb_.data(), r));
        for (auto it = from; it != to; ++it)
            if (Holds(it->second, r)) return it->second;
    }
    return NewEntry(r, rgb_.data());
}

bool GifRecorder::TooBigToKeep(const PixelRect& r) const {
    return static_cast<size_t>(r.Width()) * (r.bottom - r.top) * sizeof(uint32_t) > cacheBytes_ / 8;
}

int GifRecorder::TakeOnce(const PixelRect& r) {
    // A frame too big to keep (the first, whole screen) is taken from the recorder's copy of
    // the screen, coded when its time comes and then forgotten: it is not hashed, and no
    // frame is compared with it.
    const int at = NewSlot();
    Coded& c = coded_[static_cast<size_t>(at)];
    c = Coded{};
    c.width = r.Width();
    c.height = r.bottom - r.top;
    c.once = true;
    c.lastUsed = emits_;
    c.frame = NewFrame(r, rgb_.data());
    return at;
}

std::shared_ptr<GifRecorder::Frame> GifRecorder::NewFrame(const PixelRect& r,
                                                          const uint32_t* screen) const {
    auto f = std::make_shared<Frame>();
    f->width = r.Width();
    f->height = r.bottom - r.top;
    f->pixels = PixelBlock(static_cast<size_t>(f->width) * f->height, PixelBlock::Start::Overwrite);
    for (int y = 0; y < f->height; ++y)
        std::memcpy(f->pixels.data() + static_cast<size_t>(y) * f->width,
                    screen + static_cast<size_t>(r.top + y) * w_ + r.left,
                    sizeof(uint32_t) * static_cast<size_t>(f->width));
    return f;
}

int GifRecorder::NewSlot() {
    if (!freeCoded_.empty()) {
        const int at = freeCoded_.back();
        freeCoded_.pop_back();
        return at;
    }
    coded_.emplace_back();
    return static_cast<int>(coded_.size()) - 1;
}

int GifRecorder::NewEntry(const PixelRect& r, const uint32_t* screen) {
    const int at = NewSlot();
    Coded& c = coded_[static_cast<size_t>(at)];
    c = Coded{};
    c.width = r.right - r.left;
    c.height = r.bottom - r.top;
    c.frame = NewFrame(r, screen);
    c.hash = cacheBytes_ ? HashOf(screen, r) : 0;
    c.lastUsed = emits_;
    codedBytes_ += c.frame->pixels.size() * sizeof(uint32_t);
    if (cacheBytes_) byHash_.emplace(c.hash, at);
    return at;
}

int GifRecorder::FindDrawn(std::span<const uint64_t> drawnAs, uint64_t hash,
                           const PixelRect& r) const {
    auto [from, to] = byDrawn_.equal_range(hash);
    for (auto it = from; it != to; ++it)
        if (Stands(coded_[static_cast<size_t>(it->second)], drawnAs, r)) return it->second;
    return -1;
}

bool GifRecorder::Stands(const Coded& c, std::span<const uint64_t> drawnAs, const PixelRect& r) {
    return c.width == r.right - r.left && c.height == r.bottom - r.top && c.frame && !c.once &&
           std::equal(c.drawnAs.begin(), c.drawnAs.end(), drawnAs.begin(), drawnAs.end());
}

void GifRecorder::Forget(int coded) {
    Coded& c = coded_[static_cast<size_t>(coded)];
    if (!c.frame) return;
    auto [from, to] = byHash_.equal_range(c.hash);
    for (auto it = from; it != to; ++it)
        if (it->second == coded) {
            byHash_.erase(it);
            break;
        }
    if (!c.drawnAs.empty()) {
        auto [dfrom, dto] = byDrawn_.equal_range(c.drawnHash);
        for (auto it = dfrom; it != dto; ++it)
            if (it->second == coded) {
                byDrawn_.erase(it);
                break;
            }
    }
    if (!c.once) codedBytes_ -= c.frame->pixels.size() * sizeof(uint32_t);
    c = Coded{};  // lets go of its frame (the writer may hold it a little longer)
    freeCoded_.push_back(coded);
}

bool GifRecorder::InUse(int coded) const { return coded == pendingDrawn_; }

void GifRecorder::KeepWithinBudget(int keep) {
    // A frame not written again for a while belongs to a part of the run that is over (the
    // first pass over the desktop), and a frame too big for a few of its kind in the budget
    // (the first, whole screen) is not worth keeping: memory stays what the frames in use
    // take, however long the recording.
    if (emits_ % kSweepEvery == 0)
        for (size_t i = 0; i < coded_.size(); ++i)
            if (coded_[i].frame && emits_ - coded_[i].lastUsed > kMaxAge &&
                static_cast<int>(i) != keep && !InUse(static_cast<int>(i)))
                Forget(static_cast<int>(i));
    const Coded& k = coded_[static_cast<size_t>(keep)];
    if ((k.once || TooBigToKeep({0, 0, k.width, k.height})) && !InUse(keep)) Forget(keep);
    // Then the frames written longest ago, while over the budget.
    while (codedBytes_ > cacheBytes_) {
        int oldest = -1;
        for (size_t i = 0; i < coded_.size(); ++i)
            if (coded_[i].frame && static_cast<int>(i) != keep && !InUse(static_cast<int>(i)) &&
                (oldest < 0 || coded_[i].lastUsed < coded_[static_cast<size_t>(oldest)].lastUsed))
                oldest = static_cast<int>(i);
        if (oldest < 0) break;
        Forget(oldest);
    }
}

// ---------------------------------------------------------------- writing a frame

void GifRecorder::Emit(int coded, const PixelRect& r, uint32_t startMs, uint32_t endMs) {
    if (failed_ || !gif_ || coded < 0) return;
    Coded& c = coded_[static_cast<size_t>(coded)];
    if (!c.frame) return;
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = std::clamp(Centis(endMs) - Centis(startMs), 1, 65535);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    if (EGifGCBToExtension(&gcb, ext) != 4) {
        failed_ = true;
        return;
    }
    // The control extension and the image descriptor as giflib writes them (no colour table
    // of its own, not interlaced), then the code size and data, coded once for each frame.
    // The file's own encoder writes no image: only the header before these, the trailer after.
    uint8_t head[kHeadBytes] = {0x21, GRAPHICS_EXT_FUNC_CODE, 4};
    std::memcpy(head + 3, ext, 4);
    uint8_t* desc = head + 8;
    desc[0] = 0x2C;
    SetU16(desc + 1, static_cast<uint16_t>(r.left));
    SetU16(desc + 3, static_cast<uint16_t>(r.top));
    SetU16(desc + 5, static_cast<uint16_t>(r.right - r.left));
    SetU16(desc + 7, static_cast<uint16_t>(r.bottom - r.top));
    Put(head, sizeof head);
    PutFrame(c.frame);
    if (c.written && !c.once) ++framesReused_;
    c.written = true;
    ++framesWritten_;
    c.lastUsed = ++emits_;
    if (lastEmitted_ >= 0 && lastEmitted_ != coded)
        coded_[static_cast<size_t>(lastEmitted_)].next = coded;
    else if (lastEmitted_ == coded)
        c.next = coded;
    lastEmitted_ = coded;
    KeepWithinBudget(coded);
}

bool GifRecorder::Write(const std::string& path, uint32_t endMs, std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    if (!gif_) return fail("the GIF encoder could not start");
    if (haveOffer_) Settle();
    if (held_) {
        Emit(heldCoded_, heldRect_, heldMs_, std::max(endMs, heldMs_));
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
