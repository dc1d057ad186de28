// live_audio.h — the live face's sound, with its device open only while a sound plays.
//
// A saver plays a sound now and then and is silent in between; an open device costs a thread
// that wakes at every buffer, and finding the first one loads the sound library and probes
// for a card. So the device opens when the module starts a sound, on a thread of its own
// (nothing waits for it: the pictures go on meanwhile), which then writes the mixed samples
// to it until that sound ends or is stopped, and closes it. A sound whose device opens late
// plays from where it is by then, so that it ends when the module's time line says. With the
// module's sound off nothing is ever opened. When there is no device, one line says so and
// the run goes on silently.
//
// The device itself comes from a SoundOpener (live_sound_device.h): ALSA, SDL audio or a
// file. Every call here comes from the thread that runs the module; the mixer is shared with
// the sound's thread under lock_.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "host/live_mixer.h"
#include "host/live_sound_device.h"
#include "sound/sound.h"

namespace zp {

class LiveAudio {
public:
    // Output samples per device buffer: a fifth of a second, a few wake-ups a second where a
    // game would want a hundred.
    static constexpr size_t kBufferSamples = 4096;

    LiveAudio(std::ostream& err, std::unique_ptr<SoundOpener> opener);
    ~LiveAudio();
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    // The module started s at nowMs (its startMs): plays it, opening the device first when
    // it is closed.
    void Play(const SoundPlayer::Segment& s, uint32_t nowMs);
    // The module stopped or cut the sound: silence, and the device closes.
    void Stop();
    // Looks at the device between ticks: starts the wanted sound once the device has opened
    // (at nowMs), and takes back the sound's thread once it has closed the device.
    void Poll(uint32_t nowMs);

    // True while the device is open (or being opened, or being closed).
    bool DeviceOpen() const { return thread_.joinable(); }
    // True once the device is known to be missing: nothing is opened again.
    bool Missing() const { return missing_; }

private:
    // Where the sound's thread is; it moves forwards only, Opening to Ended.
    enum class Phase {
        Opening,  // the opener is looking for the device
        Opened,   // the device is open; the module thread has not started the mixer yet
        Playing,  // the mixer's samples go to the device
        Ending,   // the sound ended or was stopped: the device is being closed
        Ended,    // the device is closed (or was never found): the thread is done
    };
    void Run();  // the sound's thread
    void StartThread();
    // Hands the wanted sound to the mixer, from where its time line is at nowMs. Under lock_.
    void StartMixer(uint32_t nowMs);
    void Fail(const std::string& why);

    std::ostream& err_;
    std::unique_ptr<SoundOpener> opener_;
    bool missing_ = false;
    SoundPlayer::Segment wanted_;  // what should play; no samples: nothing
    uint64_t wantedCount_ = 0;     // how many sounds the module has started

    std::thread thread_;  // the sound's thread, from its opening to its end
    std::mutex lock_;
    std::condition_variable wake_;  // the thread waits on it for its first sound
    // Under lock_:
    LiveMixer mixer_;
    Phase phase_ = Phase::Ended;
    bool stop_ = false;     // the thread is to close the device now, dropping what it holds
    uint64_t playing_ = 0;  // the mixer plays the sound wantedCount_ was when it started
    uint64_t played_ = 0;   // the last sound that played to its end
    std::string trouble_;   // the line that says why the device was not found, or failed
};

}  // namespace zp
