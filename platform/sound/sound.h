// sound.h — the sound player behind sndPlaySound: validates RIFF WAVE images,
// keeps the time line of what played, and mixes it into a WAV recording.
//
// Playback is emulated on the system clock: a start records a segment that
// lasts the sound's duration; a new start cuts off the one still playing; the
// stop call silences it. Nothing blocks. The time line of segments is what a
// headless run "heard"; WriteWav turns it into one mono 16-bit file, and a
// live backend can follow starts and stops through the sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win16.h"

namespace zp {

class System;
struct Holdings;

// The checked contents of a RIFF WAVE image: PCM, 1–2 channels, 8 or 16
// bits, 1000–96000 samples per second. samples points into the image.
struct WaveData {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    const uint8_t* samples = nullptr;
    size_t bytes = 0;  // whole frames only
    // Milliseconds the samples last, rounded up.
    uint32_t DurationMs() const;
};

// Parses and validates a RIFF WAVE image of size bytes. nullopt when it is
// damaged; then *why (if given) says what is wrong in a few words.
std::optional<WaveData> ParseWave(const uint8_t* data, size_t size, std::string* why = nullptr);

class SoundPlayer {
public:
    // One sound on the time line.
    struct Segment {
        std::string name;  // resource (or file) name of the sound
        uint32_t startMs = 0;
        uint32_t endMs = 0;  // when it was cut or stopped, else its natural end
        bool cut = false;    // ended early by a new start or the stop call
        bool loop = false;   // SND_LOOP: repeats until cut (endMs is then UINT32_MAX)
        uint32_t rate = 0;
        uint16_t bits = 0;
        uint16_t channels = 0;
        std::shared_ptr<const std::vector<uint8_t>> samples;  // a copy of the sample bytes
    };
    // Told what plays whenever that changes: the segment just started, or
    // nullptr when playing stops early (a natural end is not reported: the
    // segment's endMs says when it comes).
    using Sink = std::function<void(const Segment* playing)>;

    explicit SoundPlayer(System& sys);
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // sndPlaySound. NULL name: stop (TRUE). SND_MEMORY: the name is the address
    // of a RIFF image that must lie inside a locked resource. Otherwise the
    // name is a .wav file in the settings directory; there are no system
    // sounds and no default sound. SND_NOSTOP: FALSE while something plays.
    // Without SND_ASYNC the old platform waited for the end; here the call
    // returns at once all the same (the clock is the host's to advance).
    BOOL Play(LPCSTR name, UINT flags);

    // Starts an image whose readable extent is known (size bytes from image),
    // under a given name. The checks and effects of a memory start, for the
    // API above and for tests that play images of their own.
    BOOL PlayImage(const uint8_t* image, size_t size, const std::string& name, UINT flags);

    // Stops what plays (traced "sound stop [name]").
    void Stop();

    // True while a sound is playing at the system's current time.
    bool Playing();
    // The time line so far, the current sound included (only the current one, or none,
    // once KeepTimeLine(false) was called).
    std::vector<Segment> Segments();
    // keep false: only the sound started last is kept from now on, for a run that records
    // no WAV (a run of days would hold every sound it played); WriteWav and Mix then hear
    // that one only. Tests and recordings keep the whole time line (the default).
    void KeepTimeLine(bool keep) { keepTimeLine_ = keep; }

    // Mixes what was heard from 0 to endMs into a mono, 16-bit, 22050 Hz WAV
    // file (nearest-sample resampling, channels averaged, silence between
    // sounds). False when the file cannot be written, with why set to the reason.
    bool WriteWav(const std::string& path, uint32_t endMs, std::string* why = nullptr);
    // The same mix as samples, endMs * 22050 / 1000 of them.
    std::vector<int16_t> Mix(uint32_t endMs) const;

    void SetSink(Sink sink) { sink_ = std::move(sink); }

    // The player holds nothing the module must give back.
    void Hold(Holdings&) const {}

    static constexpr uint32_t kMixRate = 22050;

private:
    // Ends the current segment at atMs (the current time when absent) if it still plays.
    void CutCurrent(bool traceStop, std::optional<uint32_t> atMs = std::nullopt);
    // Releasing the block a memory sound plays from is a module fault: when the resources
    // say the block lost its last lock since the sound started, the sound is cut (diag) at
    // the time of that release. Every public call asks first.
    void CheckSource();
    bool PlayingAt(uint32_t ms) const;
    // The name under which the resource holding start is traced.
    std::string BlockName(const uint8_t* start) const;

    System& sys_;
    std::vector<Segment> segments_;
    bool keepTimeLine_ = true;
    bool current_ = false;             // segments_.back() is the sound started last and not stopped
    const uint8_t* source_ = nullptr;  // the locked block it plays from (memory starts)
    uint64_t sourceReleases_ = 0;      // the block's release count when the sound started
    std::vector<std::pair<const uint8_t*, std::shared_ptr<const std::vector<uint8_t>>>> copies_;
    Sink sink_;
};

}  // namespace zp
