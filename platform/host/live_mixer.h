// live_mixer.h — what the live backend's audio device plays: the one sound the
// module started, resampled to the device's rate as mono 16-bit samples.
//
// The mixer is plain data and arithmetic; the live backend guards it with the
// audio device's lock, since the device pulls samples on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/pcm.h"
#include "sound/sound.h"

namespace zp {

class LiveMixer {
public:
    // rate: the output's samples per second.
    explicit LiveMixer(uint32_t rate = SoundPlayer::kMixRate) : rate_(rate) {}

    // Plays the segment's samples from output sample `from` on (0: their first one),
    // cutting whatever played. A segment without samples, rate or whole frames plays as
    // silence.
    void Start(const SoundPlayer::Segment& s, uint64_t from = 0);
    // Silence from now on.
    void Stop();
    // True while a sound has samples left (a looping one until it is stopped).
    bool Playing() const { return samples_ != nullptr; }

    // The next n output samples: nearest-sample resampling, channels averaged,
    // 8-bit samples centred and widened; silence after a sound's end.
    void Fill(int16_t* out, size_t n);

private:
    uint32_t rate_;
    std::shared_ptr<const std::vector<uint8_t>> samples_;  // null: nothing plays
    PcmSamples pcm_;                                       // samples_'s frames
    uint64_t pos_ = 0;                                     // output samples since the start
};

}  // namespace zp
