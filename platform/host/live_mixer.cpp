// live_mixer.cpp — resampling the playing sound for the live audio device.
#include "host/live_mixer.h"

#include <algorithm>

namespace zp {

void LiveMixer::Start(const SoundPlayer::Segment& s) {
    Stop();
    const size_t frameBytes = static_cast<size_t>(s.channels) * s.bits / 8;
    if (!s.samples || frameBytes == 0 || s.rate == 0 || (s.bits != 8 && s.bits != 16)) return;
    frames_ = s.samples->size() / frameBytes;
    if (frames_ == 0) return;
    samples_ = s.samples;
    srcRate_ = s.rate;
    bits_ = s.bits;
    channels_ = s.channels;
    loop_ = s.loop;
}

void LiveMixer::Stop() {
    samples_.reset();
    frames_ = 0;
    pos_ = 0;
}

void LiveMixer::Fill(int16_t* out, size_t n) {
    size_t i = 0;
    const size_t frameBytes = static_cast<size_t>(channels_) * bits_ / 8;
    for (; samples_ && i < n; ++i, ++pos_) {
        uint64_t f = pos_ * srcRate_ / rate_;
        if (f >= frames_) {
            if (!loop_) {
                Stop();
                break;
            }
            f %= frames_;
        }
        const uint8_t* fr = samples_->data() + f * frameBytes;
        int32_t sum = 0;
        for (uint16_t c = 0; c < channels_; ++c) {
            if (bits_ == 8)
                sum += (static_cast<int32_t>(fr[c]) - 128) * 256;
            else
                sum +=
                    static_cast<int16_t>(static_cast<uint16_t>(fr[2 * c] | (fr[2 * c + 1] << 8)));
        }
        out[i] = static_cast<int16_t>(std::clamp(sum / channels_, -32768, 32767));
    }
    std::fill(out + i, out + n, int16_t{0});
}

}  // namespace zp
