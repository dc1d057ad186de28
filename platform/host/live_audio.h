// live_audio.h — the live face's sound device, open only while a sound plays.
//
// A saver plays a sound now and then and is silent in between; an open device costs a thread
// that wakes at every buffer, and opening the first one loads the sound libraries (PulseAudio's
// client, ALSA) and probes for a card. So the device opens when the module starts a sound, on
// a thread of its own (nothing waits for it: the pictures go on meanwhile), and closes when
// that sound ends or is stopped. A sound whose device opens late plays from where it is by
// then, so that it ends when the module's time line says. With the module's sound off nothing
// is ever opened. When there is no device, one line says so and the run goes on silently.
//
// Every call comes from the thread that runs the module; the mixer is shared with the
// device's own thread under the device's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "host/live_mixer.h"
#include "sound/sound.h"

struct SDL_Thread;

namespace zp {

class LiveAudio {
public:
    // Output samples per device buffer: a fifth of a second, a few wake-ups a second where a
    // game would want a hundred.
    static constexpr uint16_t kBufferSamples = 4096;

    explicit LiveAudio(std::ostream& err) : err_(err) {}
    ~LiveAudio();
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    // The module started s at nowMs (its startMs): plays it, opening the device first when
    // it is closed.
    void Play(const SoundPlayer::Segment& s, uint32_t nowMs);
    // The module stopped or cut the sound: silence, and the device closes.
    void Stop();
    // Looks at the device between ticks: starts the wanted sound once the device has opened
    // (at nowMs), and closes the device once its sound has ended.
    void Poll(uint32_t nowMs);

    // True while the device is open (or being opened).
    bool DeviceOpen() const { return device_ != 0 || openThread_ != nullptr; }
    // True once the device is known to be missing: nothing is opened again.
    bool Missing() const { return missing_; }

private:
    struct Opened {
        uint32_t device = 0;
        bool up = false;      // SDL's audio subsystem was started by this opening
        std::string trouble;  // why there is no device
    };
    // An opening under way, on an SDL thread (SDL gives back what it keeps for its own
    // threads when they end, its error text among it).
    struct Opening {
        LiveMixer* mixer = nullptr;
        bool firstTime = false;
        Opened result;
        std::atomic<bool> done{false};
    };
    static Opened OpenDevice(LiveMixer* mixer, bool firstTime);
    static int OpenOnThread(void* opening);
    // Waits for the opening under way and takes what it found.
    Opened TakeOpening();
    void Close();
    void StartMixer(uint32_t nowMs);

    std::ostream& err_;
    LiveMixer mixer_;
    uint32_t device_ = 0;
    bool audioUp_ = false;  // SDL's audio subsystem was started (once, by the first opening)
    bool missing_ = false;
    std::unique_ptr<Opening> opening_;
    SDL_Thread* openThread_ = nullptr;
    SoundPlayer::Segment wanted_;  // what should play; no samples: nothing
};

}  // namespace zp
