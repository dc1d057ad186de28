// wave_fuzz.cpp — the RIFF WAVE reader on random bytes.
//
// Oracle: a refused image says why; an accepted one is PCM with 1 or 2 channels of 8 or
// 16 bits at 1000..96000 samples a second, its samples lie inside the image and are whole
// frames, its duration is the frames' time rounded up, and written out again as a plain
// RIFF WAVE it reads back with the same format and samples.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "fuzz_support.h"
#include "sound/sound.h"

namespace {

void Tag(std::vector<uint8_t>& o, const char* t) { o.insert(o.end(), t, t + 4); }

std::vector<uint8_t> Riff(const zp::WaveData& w) {
    std::vector<uint8_t> o;
    const uint32_t frame = w.channels * w.bits / 8u;
    Tag(o, "RIFF");
    zp::PutU32(o, static_cast<uint32_t>(36 + w.bytes + (w.bytes & 1)));
    Tag(o, "WAVE");
    Tag(o, "fmt ");
    zp::PutU32(o, 16);
    zp::PutU16(o, 1);
    zp::PutU16(o, w.channels);
    zp::PutU32(o, w.rate);
    zp::PutU32(o, w.rate * frame);
    zp::PutU16(o, frame);
    zp::PutU16(o, w.bits);
    Tag(o, "data");
    zp::PutU32(o, static_cast<uint32_t>(w.bytes));
    o.insert(o.end(), w.samples, w.samples + w.bytes);
    if (w.bytes & 1) o.push_back(0);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    std::string why;
    auto w = zp::ParseWave(bytes.data(), bytes.size(), &why);
    if (!w) {
        ZFUZZ_CHECK(!why.empty(), "a refusal without a reason");
        return 0;
    }
    ZFUZZ_CHECK(w->channels == 1 || w->channels == 2, "channels " + std::to_string(w->channels));
    ZFUZZ_CHECK(w->bits == 8 || w->bits == 16, "bits " + std::to_string(w->bits));
    ZFUZZ_CHECK(w->rate >= 1000 && w->rate <= 96000, "rate " + std::to_string(w->rate));
    const size_t frame = w->channels * w->bits / 8u;
    ZFUZZ_CHECK(w->bytes % frame == 0, "samples that are not whole frames");
    ZFUZZ_CHECK(w->bytes == 0 || (w->samples >= bytes.data() &&
                                  w->samples + w->bytes <= bytes.data() + bytes.size()),
                "samples outside the image");
    const uint64_t frames = w->bytes / frame;
    ZFUZZ_CHECK(w->DurationMs() == (frames * 1000 + w->rate - 1) / w->rate, "a wrong duration");
    const std::vector<uint8_t> again = Riff(*w);
    auto back = zp::ParseWave(again.data(), again.size(), &why);
    ZFUZZ_CHECK(back.has_value(), "the sound written out again is refused: " + why);
    ZFUZZ_CHECK(back->channels == w->channels && back->bits == w->bits && back->rate == w->rate &&
                    back->bytes == w->bytes &&
                    (w->bytes == 0 || std::memcmp(back->samples, w->samples, w->bytes) == 0),
                "the sound written out again reads back otherwise");
    return 0;
}
