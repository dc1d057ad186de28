// live_sound_device.h — what the live face's sound (live_audio.h) plays through: a device that
// takes mono 16-bit samples at the mixer's rate, and the opener that finds one.
//
// A device is written to from one thread, the sound's own, and a write blocks until the
// device has room for the samples (about a buffer's length once it is full), so that the
// thread wakes a few times a second and no more. Three openers exist: ALSA (the X11 face),
// SDL audio (the SDL face) and a file written at the samples' real rate (benchmarks and
// tests, ZANDREL_SOUND_FILE). Each lives in a file of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zp {

struct HostOptions;

// An open sound device. Destroying it closes it at once, dropping what it still holds.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Plays n samples, blocking while the device is full. False, with *why, when the device
    // failed (it is then closed by its owner).
    virtual bool Write(const int16_t* samples, size_t n, std::string* why) = 0;
    // Waits until everything written has been played.
    virtual void Drain() = 0;
};

// Finds and opens the device. Open is called on the sound's own thread, one opening at a
// time, and the opener outlives every device it opened.
class SoundOpener {
public:
    virtual ~SoundOpener() = default;
    // A device taking mono 16-bit samples at rate, written bufferSamples at a time; null,
    // with *why, when there is none.
    virtual std::unique_ptr<SoundDevice> Open(uint32_t rate, size_t bufferSamples,
                                              std::string* why) = 0;
    // Called last on each of the sound's threads, after its device is closed: gives back what
    // a library keeps for the thread.
    virtual void ThreadEnds() {}
};

// The default ALSA PCM, or the one named (ZANDREL_SOUND_DEVICE). libasound is loaded at the
// first opening, so that a run without sound never maps it.
std::unique_ptr<SoundOpener> AlsaSoundOpener(std::string pcmName);
// Writes the samples to path at their real rate (ZANDREL_SOUND_FILE): the file is emptied at
// the first opening and each later sound is added at its end.
std::unique_ptr<SoundOpener> FileSoundOpener(std::string path);
// SDL's audio (the SDL face's own device).
std::unique_ptr<SoundOpener> SdlSoundOpener();

// The opener a live run uses: the file one when ZANDREL_SOUND_FILE names a file, else the
// face's own, which faceOwn makes.
std::unique_ptr<SoundOpener> ChooseSoundOpener(
    const HostOptions& opts, const std::function<std::unique_ptr<SoundOpener>()>& faceOwn);

}  // namespace zp
