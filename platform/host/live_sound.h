// live_sound.h — the sound device as the Xlib face sees it: LiveAudio's Play, Stop and Poll
// (live_audio.h), behind an interface, since that device is SDL's audio today and SDL must
// not be loaded into an X11 run that plays nothing. OpenLiveSound gives a device that loads
// the SDL module (zandrel-sdl.so, beside the face's) at the first sound and plays through its
// LiveAudio; with the module's sound off, nothing is ever loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "sound/sound.h"

namespace zp {

class LiveSound {
public:
    virtual ~LiveSound() = default;
    // As LiveAudio's: the module started s at nowMs; it stopped or cut the sound; a look
    // between ticks.
    virtual void Play(const SoundPlayer::Segment& s, uint32_t nowMs) = 0;
    virtual void Stop() = 0;
    virtual void Poll(uint32_t nowMs) = 0;
};

// What the SDL module gives (its LiveAudio), looked up as "zandrel_sdl_sound".
using LiveSoundMaker = LiveSound* (*)(std::ostream& err);

// The Xlib face's device (see the file comment). err gets the one line when no device can be
// had (the SDL module cannot be loaded, or it finds no sound device).
std::unique_ptr<LiveSound> OpenLiveSound(std::ostream& err);

}  // namespace zp
