// pcm.h — reading PCM sound samples: the one loop that turns a sound's frames into mono
// 16-bit samples at another rate (nearest sample, channels averaged, 8-bit samples centred
// and widened). The sound player's recording and the live audio device both play through it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zp {

// A run of PCM frames in memory: 8 or 16 bits, any number of channels, interleaved.
struct PcmSamples {
    const uint8_t* data = nullptr;
    uint64_t frames = 0;  // whole frames at data; 0 when there is nothing playable
    uint32_t rate = 0;
    uint16_t bits = 0, channels = 0;
    bool loop = false;  // repeats for ever instead of ending after the last frame

    // The samples of bytes at data; no frames when the format cannot be played.
    static PcmSamples Of(const uint8_t* data, size_t bytes, uint32_t rate, uint16_t bits,
                         uint16_t channels, bool loop) {
        PcmSamples p;
        const size_t frameBytes = static_cast<size_t>(channels) * bits / 8;
        if (!data || frameBytes == 0 || rate == 0 || (bits != 8 && bits != 16)) return p;
        p.data = data;
        p.frames = bytes / frameBytes;
        p.rate = rate;
        p.bits = bits;
        p.channels = channels;
        p.loop = loop;
        return p;
    }

    // The mono sample at time t, counted in 1/unitsPerSecond s from the first frame, into
    // *out; false once a sound that does not loop has ended (or when there is none).
    bool SampleAt(uint64_t t, uint64_t unitsPerSecond, int32_t* out) const {
        if (frames == 0) return false;
        uint64_t f = t * rate / unitsPerSecond;
        if (f >= frames) {
            if (!loop) return false;
            f %= frames;
        }
        const uint8_t* fr = data + f * channels * (bits / 8);
        int32_t sum = 0;
        for (uint16_t c = 0; c < channels; ++c) {
            if (bits == 8)
                sum += (static_cast<int32_t>(fr[c]) - 128) * 256;
            else
                sum +=
                    static_cast<int16_t>(static_cast<uint16_t>(fr[2 * c] | (fr[2 * c + 1] << 8)));
        }
        *out = sum / channels;
        return true;
    }
};

// A mix value as a 16-bit sample.
inline int16_t ClampSample(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace zp
