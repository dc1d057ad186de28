// live_sdl_sound.cpp — the SDL module's LiveAudio for the Xlib face (live_sound.h), which
// loads this module only when its first sound plays.
#include "host/live_audio.h"
#include "host/live_sound.h"

namespace {

class SdlSound final : public zp::LiveSound {
public:
    explicit SdlSound(std::ostream& err) : audio_(err) {}
    void Play(const zp::SoundPlayer::Segment& s, uint32_t nowMs) override { audio_.Play(s, nowMs); }
    void Stop() override { audio_.Stop(); }
    void Poll(uint32_t nowMs) override { audio_.Poll(nowMs); }

private:
    zp::LiveAudio audio_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) zp::LiveSound* zandrel_sdl_sound(
    std::ostream& err) {
    return new SdlSound(err);
}
