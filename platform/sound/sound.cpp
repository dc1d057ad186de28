// sound.cpp — sndPlaySound on the system clock: RIFF validation, the time line
// of played segments, and the mix of that time line into a WAV file.
#include "sound/sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/bytes.h"
#include "core/file_read.h"
#include "core/system.h"
#include "ini/ini.h"
#include "media/pcm.h"
#include "media/wav_file.h"
#include "res/resources.h"

namespace zp {

namespace {

// A chunk id for a message: its four bytes, non-printable ones as '?'.
std::string IdText(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '?';
    return s;
}

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

}  // namespace

// The product frames * 1000 is made in 64 bits because it passes 32 bits from 4294968 frames on.
// Adding rate - 1 before dividing rounds up: 100 frames at 22050 Hz give (100000 + 22049) / 22050
// = 5 ms, so a sound with at least one frame never lasts 0 ms. A WaveData that was never filled
// gives 0 instead of a division by zero.
uint32_t WaveData::DurationMs() const {
    uint32_t frameBytes = static_cast<uint32_t>(channels) * bits / 8;
    if (frameBytes == 0 || rate == 0) return 0;
    uint64_t frames = bytes / frameBytes;
    return static_cast<uint32_t>((frames * 1000 + rate - 1) / rate);
}

std::optional<WaveData> ParseWave(const uint8_t* data, size_t size, std::string* why) {
    auto refuse = [&](std::string text) -> std::optional<WaveData> {
        Fail(why, std::move(text));
        return std::nullopt;
    };
    // The tag, the size and the form id take these 12 bytes, so nothing below may read the header
    // before this check.
    if (!data || size < 12) return refuse("truncated header");
    if (std::memcmp(data, "RIFF", 4) != 0) return refuse("not RIFF");
    if (std::memcmp(data + 8, "WAVE", 4) != 0) return refuse("not WAVE");
    uint32_t riffSize = GetU32(data + 4);
    // The size field counts what follows the first 8 bytes, so it must at least cover the WAVE id.
    if (riffSize < 4) return refuse("riff size too small");
    // The sum is made in 64 bits, so a size near the 32-bit limit cannot wrap and pass for a small
    // one.
    if (static_cast<uint64_t>(riffSize) + 8 > size)
        return refuse("truncated (riff size beyond end)");
    // The walk ends where the header says, not at size; bytes after the image in the same block
    // are ignored.
    const size_t end = static_cast<size_t>(riffSize) + 8;

    bool haveFmt = false, haveData = false;
    WaveData w;
    uint16_t blockAlign = 0;
    const uint8_t* dataAt = nullptr;
    size_t dataSize = 0;
    size_t off = 12;
    // This condition keeps end - off - 8 below from going under zero. Fewer than 8 bytes left over
    // at the end are ignored.
    while (off + 8 <= end) {
        const uint8_t* chunk = data + off;
        uint32_t csize = GetU32(chunk + 4);
        if (csize > end - off - 8) return refuse("chunk '" + IdText(chunk) + "' beyond end");
        const uint8_t* body = chunk + 8;
        // The first fmt and the first data chunk count; later ones are skipped like any unknown
        // chunk. Data may come before fmt, since only its place and size are noted here and the
        // frame size is applied after the loop.
        if (!haveFmt && std::memcmp(chunk, "fmt ", 4) == 0) {
            if (csize < 16) return refuse("fmt chunk too short");
            uint16_t tag = GetU16(body);
            w.channels = GetU16(body + 2);
            w.rate = GetU32(body + 4);
            blockAlign = GetU16(body + 12);
            w.bits = GetU16(body + 14);
            if (tag != 1) return refuse("not PCM (format " + std::to_string(tag) + ")");
            if (w.channels < 1 || w.channels > 2) {
                return refuse("channels " + std::to_string(w.channels));
            }
            if (w.bits != 8 && w.bits != 16) return refuse("bits " + std::to_string(w.bits));
            if (w.rate < 1000 || w.rate > 96000) return refuse("rate " + std::to_string(w.rate));
            // For example, 16-bit stereo must state 4. Passing this check also means blockAlign is
            // 1, 2 or 4, so the remainder taken after the loop never divides by zero.
            if (blockAlign != w.channels * w.bits / 8) {
                return refuse("block align " + std::to_string(blockAlign));
            }
            haveFmt = true;
        } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
            dataAt = body;
            dataSize = csize;
            haveData = true;
        }
        // Chunks are padded to an even size; the last one may lack its pad byte.
        off += 8 + static_cast<size_t>(csize) + (csize & 1);
    }
    if (!haveFmt) return refuse("no fmt chunk");
    if (!haveData) return refuse("no data chunk");
    w.samples = dataAt;
    // An incomplete last frame is dropped: 1003 bytes of 4-byte frames leave 1000.
    w.bytes = dataSize - dataSize % blockAlign;
    return w;
}

SoundPlayer::SoundPlayer(System& sys) : sys_(sys) {}

BOOL SoundPlayer::Play(LPCSTR name, UINT flags) {
    if (!name) {
        Stop();
        return TRUE;
    }
    if (flags & SND_MEMORY) {
        const uint8_t* start = nullptr;
        size_t size = 0;
        if (!sys_.res().LockedBlockContaining(name, &start, &size)) {
            sys_.trace().Diag("sndPlaySound: the address is not inside a locked resource");
            return FALSE;
        }
        auto* image = reinterpret_cast<const uint8_t*>(name);
        // The image may start inside the block, so its readable extent runs from the given address
        // to the block's end: 200 bytes into a block of 5000 leaves 4800. ParseWave refuses an
        // image that claims more.
        size_t avail = size - static_cast<size_t>(image - start);
        if (!PlayImage(image, avail, BlockName(start), flags)) return FALSE;
        // This must follow PlayImage, which clears source_ when it starts a sound. The count taken
        // here is the mark against which CheckSource later notices a release.
        source_ = start;
        sourceReleases_ = sys_.res().ReleaseCount(start);
        return TRUE;
    }
    // A sound by name: a .wav file in the settings directory, nothing else.
    // There is no default sound to play instead, with or without SND_NODEFAULT.
    std::string file = name;
    auto path = sys_.ini().PathFor(file);
    if (!path) {
        sys_.trace().Diag("sndPlaySound: sound name refused %s", Trace::Quote(file).c_str());
        return FALSE;
    }
    std::error_code ec;
    // The name is tried as given first, then with ".wav" added. The second PathFor may refuse as
    // well, so path is tested again below. Passing ec makes a file system error count as "no such
    // file" instead of throwing.
    if (!std::filesystem::is_regular_file(*path, ec)) path = sys_.ini().PathFor(file + ".wav");
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        sys_.trace().Line("sound refused no such sound %s", file.c_str());
        return FALSE;
    }
    FileRead wav = ReadRegularFile(*path, kMaxSoundBytes);
    if (!wav.ok()) {
        sys_.trace().Line("sound refused unreadable %s: %s", file.c_str(), wav.why.c_str());
        return FALSE;
    }
    return PlayImage(reinterpret_cast<const uint8_t*>(wav.bytes.data()), wav.bytes.size(), file,
                     flags);
}

BOOL SoundPlayer::PlayImage(const uint8_t* image, size_t size, const std::string& name,
                            UINT flags) {
    // This comes before the busy test, so a sound whose resource has been released no longer
    // counts as playing and cannot make SND_NOSTOP refuse the new one.
    CheckSource();
    if ((flags & SND_NOSTOP) && PlayingAt(sys_.Now())) {
        sys_.trace().Line("sound refused busy %s", name.c_str());
        return FALSE;
    }
    std::string why;
    auto wave = ParseWave(image, size, &why);
    if (!wave) {
        // What plays goes on: a sound that cannot play is not replaced by anything.
        sys_.trace().Line("sound refused %s: %s", name.c_str(), why.c_str());
        return FALSE;
    }
    // The old sound must be cut before the new segment is appended, because CutCurrent works on
    // segments_.back().
    CutCurrent(false);

    // Identical images share one copy of their samples.
    std::shared_ptr<const std::vector<uint8_t>> copy;
    for (const auto& [at, bytes] : copies_) {
        if (bytes->size() == wave->bytes &&
            (at == wave->samples || std::memcmp(bytes->data(), wave->samples, wave->bytes) == 0)) {
            copy = bytes;
            break;
        }
    }
    if (!copy) {
        // Segments share ownership of this copy, so they can still be mixed after the image itself
        // is gone.
        copy = std::make_shared<const std::vector<uint8_t>>(wave->samples,
                                                            wave->samples + wave->bytes);
        copies_.emplace_back(wave->samples, copy);
    }

    Segment s;
    s.name = name;
    s.startMs = sys_.Now();
    // SND_LOOP has effect only together with SND_ASYNC. An empty sound never loops, since it would
    // otherwise count as playing until stopped.
    s.loop = (flags & SND_LOOP) != 0 && (flags & SND_ASYNC) != 0 && wave->bytes > 0;
    uint64_t end = static_cast<uint64_t>(s.startMs) + wave->DurationMs();
    // The end is summed in 64 bits and clamped: a start at 4294967000 lasting 1000 ms would wrap
    // to 704, long before its own start, and instead ends at 4294967295.
    s.endMs = s.loop ? UINT32_MAX : static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
    s.rate = wave->rate;
    s.bits = wave->bits;
    s.channels = wave->channels;
    s.samples = std::move(copy);
    if (!keepTimeLine_) segments_.clear();  // the sound before has been cut or has ended
    segments_.push_back(std::move(s));
    current_ = true;
    // A sound from a file, or one given straight to PlayImage, has no block to watch. Play sets
    // source_ afterwards for a memory start.
    source_ = nullptr;
    sys_.trace().Line("sound start %s", name.c_str());
    // The pointer leads into segments_, which the next start may clear or reallocate, so a sink
    // must copy whatever it wants to keep.
    if (sink_) sink_(&segments_.back());
    return TRUE;
}

void SoundPlayer::Stop() {
    CheckSource();
    if (current_ && PlayingAt(sys_.Now())) {
        sys_.trace().Line("sound stop %s", segments_.back().name.c_str());
        CutCurrent(true);
    } else {
        // Nothing plays any more, perhaps because the sound reached its natural end, so the
        // segment keeps its endMs and the sink is not called.
        sys_.trace().Line("sound stop");
        current_ = false;
        source_ = nullptr;
    }
}

void SoundPlayer::CutCurrent(bool stopping, std::optional<uint32_t> atMs) {
    const uint32_t at = atMs.value_or(sys_.Now());
    // A sound that had already ended by then keeps its endMs and is not marked cut. One that ran
    // from 1000 to 3000 and is cut at 1800 is traced at 800 and gets endMs 1800. With stopping
    // set, the "sound cut" line is left out, as the callers that pass it trace for themselves.
    if (current_ && PlayingAt(at)) {
        Segment& s = segments_.back();
        if (!stopping) sys_.trace().Line("sound cut %s at %u", s.name.c_str(), at - s.startMs);
        s.endMs = at;
        s.cut = true;
        if (sink_) sink_(nullptr);
    }
    current_ = false;
    source_ = nullptr;
}

void SoundPlayer::CheckSource() {
    if (!current_ || !source_) return;
    uint32_t releasedMs = 0;
    // Comparing counts rather than asking whether the block is locked now also catches a block
    // that was released and locked again in between.
    if (sys_.res().ReleaseCount(source_, &releasedMs) == sourceReleases_) return;
    // Released since the start (when released more than once, the last release counts).
    if (PlayingAt(releasedMs))
        sys_.trace().Diag("sound %s: its resource was released while playing",
                          segments_.back().name.c_str());
    // The cut is dated to the release, which may lie before the current time, so the recording
    // does not hold what came after it. CutCurrent also clears source_, so one release is reported
    // once.
    CutCurrent(true, releasedMs);
}

std::string SoundPlayer::BlockName(const uint8_t* start) const {
    // A sound is named by the resource whose bytes it plays.
    const Resources& res = sys_.res();
    for (size_t i = 0; i < res.count(); ++i) {
        if (res.Bytes(i).data() == start) return res.NameOf(i);
    }
    return "resource";
}

bool SoundPlayer::PlayingAt(uint32_t ms) const {
    if (!current_ || segments_.empty()) return false;
    const Segment& s = segments_.back();
    // The end is exclusive: with endMs 500 the sound plays at 499 and not at 500. A sound without
    // samples thus never plays. A loop has no end of its own and stops counting only when current_
    // is cleared.
    return s.loop || ms < s.endMs;
}

bool SoundPlayer::Playing() {
    CheckSource();
    return PlayingAt(sys_.Now());
}

std::vector<SoundPlayer::Segment> SoundPlayer::Segments() {
    CheckSource();
    return segments_;
}

namespace {

// Adds one segment's samples to out[k - k0] for output samples k0 <= k < k1
// of the mix (at SoundPlayer::kMixRate), cut at segment end and at limitMs.
void MixSegment(const SoundPlayer::Segment& s, uint64_t k0, uint64_t k1,
                std::vector<int32_t>& out) {
    const uint64_t R = SoundPlayer::kMixRate;
    if (!s.samples) return;
    const PcmSamples pcm =
        PcmSamples::Of(s.samples->data(), s.samples->size(), s.rate, s.bits, s.channels, s.loop);
    if (pcm.frames == 0) return;
    // Rounding up puts the first output sample at or after the start, which keeps the unsigned
    // difference passed to SampleAt from wrapping. A start at 101 ms gives 2227050 / 1000, so
    // 2228, and its offset is 2228000 - 2227050 = 950 units, about 43 microseconds. The end rounds
    // down and is exclusive, so a segment and one that starts where it ends never add to the same
    // sample.
    uint64_t first = (static_cast<uint64_t>(s.startMs) * R + 999) / 1000;
    uint64_t last = s.endMs == UINT32_MAX ? UINT64_MAX : static_cast<uint64_t>(s.endMs) * R / 1000;
    // A segment outside the window gives from >= to and adds nothing.
    uint64_t from = std::max(first, k0), to = std::min(last, k1);
    int32_t v = 0;
    for (uint64_t k = from; k < to; ++k) {
        // Time since the segment's start, in units of 1 / (R * 1000) s.
        if (!pcm.SampleAt(k * 1000 - static_cast<uint64_t>(s.startMs) * R, R * 1000, &v)) break;
        out[k - k0] += v;
    }
}

}  // namespace

std::vector<int16_t> SoundPlayer::Mix(uint32_t endMs) const {
    uint64_t n = static_cast<uint64_t>(endMs) * kMixRate / 1000;
    std::vector<int32_t> acc(n, 0);
    for (const auto& s : segments_) MixSegment(s, 0, n, acc);
    std::vector<int16_t> out(n);
    // The sums are kept in 32 bits and brought into the 16-bit range only after all segments are
    // added.
    for (uint64_t i = 0; i < n; ++i) out[i] = ClampSample(acc[i]);
    return out;
}

bool SoundPlayer::WriteWav(const std::string& path, uint32_t endMs, std::string* why) {
    CheckSource();
    uint64_t n = static_cast<uint64_t>(endMs) * kMixRate / 1000;
    uint64_t dataBytes = n * 2;
    // The sizes in a WAV file are 32-bit fields, so a run of more than about 27 hours is refused
    // before the file is opened.
    if (dataBytes > UINT32_MAX - 36) {
        sys_.trace().Line("sound recording too long: %u ms", endMs);
        if (why) *why = "the run is too long for one WAV file";
        return false;
    }
    WavFile f;
    // The data size is given up front, so the loop below has to write exactly n samples.
    bool ok = f.Open(path, 1, kMixRate, 16, static_cast<uint32_t>(dataBytes));
    // Mixed a second at a time, so a long recording needs little memory.
    std::vector<int32_t> acc;
    std::vector<int16_t> block;
    for (uint64_t k0 = 0; ok && k0 < n; k0 += kMixRate) {
        // The last block may be shorter: 1500 ms make 33075 samples, written as 22050 and 11025.
        // MixSegment works from absolute sample numbers, so a sound running across the border
        // continues without a seam.
        uint64_t k1 = std::min<uint64_t>(n, k0 + kMixRate);
        acc.assign(k1 - k0, 0);
        for (const auto& s : segments_) MixSegment(s, k0, k1, acc);
        block.resize(acc.size());
        std::transform(acc.begin(), acc.end(), block.begin(), ClampSample);
        ok = f.Write16(block.data(), block.size());
    }
    // Close runs even after a failed open or write, and its own failure fails the recording too.
    const bool closed = f.Close();
    if ((!closed || !ok) && why) *why = f.Why();
    return closed && ok;
}

}  // namespace zp

// ---------------------------------------------------------------- the API

BOOL sndPlaySound(LPCSTR lpszSoundName, UINT uFlags) {
    return zp::Sys().sound().Play(lpszSoundName, uFlags);
}
