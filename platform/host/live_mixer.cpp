// live_mixer.cpp — resampling the playing sound for the live audio device.
#include "host/live_mixer.h"

#include <algorithm>

namespace zp {

// Holds one sound and resamples it on demand: Start replaces it, Fill steps pos_ once per output
// sample, and Stop drops it, also when SampleAt reports the end.
void LiveMixer::Start(const SoundPlayer::Segment& s, uint64_t from) {
    Stop();
    // Stop has already run, so a rejected segment still silences the previous sound.
    if (!s.samples) return;
    PcmSamples pcm =
        PcmSamples::Of(s.samples->data(), s.samples->size(), s.rate, s.bits, s.channels, s.loop);
    if (pcm.frames == 0) return;
    samples_ = s.samples;
    pcm_ = pcm;
    pos_ = from;
}

void LiveMixer::Stop() {
    samples_.reset();
    pcm_ = {};
    pos_ = 0;
}

void LiveMixer::Fill(int16_t* out, size_t n) {
    size_t i = 0;
    for (int32_t v = 0; samples_ && i < n; ++i, ++pos_) {
        if (!pcm_.SampleAt(pos_, rate_, &v)) {
            Stop();
            break;
        }
        out[i] = ClampSample(v);
    }
    std::fill(out + i, out + n, int16_t{0});
}

}  // namespace zp
