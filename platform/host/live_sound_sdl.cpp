// live_sound_sdl.cpp — SDL's audio as the sound device, for the SDL face. The samples are
// queued (SDL_QueueAudio), and a write waits until SDL has taken all but a buffer of them.
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "host/live_quiet.h"
#include "host/live_sound_device.h"

namespace zp {

namespace {

class SdlDevice : public SoundDevice {
public:
    SdlDevice(SDL_AudioDeviceID id, uint32_t rate, size_t bufferSamples)
        : id_(id), rate_(rate), bufferBytes_(static_cast<uint32_t>(bufferSamples * 2)) {
        SDL_PauseAudioDevice(id_, 0);
    }
    ~SdlDevice() override {
        SDL_ClearQueuedAudio(id_);
        SDL_CloseAudioDevice(id_);  // waits for SDL's own thread: nothing is taken after this
    }
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    bool Write(const int16_t* samples, size_t n, std::string* why) override {
        if (SDL_QueueAudio(id_, samples, static_cast<Uint32>(n * sizeof(int16_t))) != 0) {
            *why = SDL_GetError();
            return false;
        }
        WaitForQueueOf(bufferBytes_);
        return true;
    }

    void Drain() override {
        WaitForQueueOf(0);
        SDL_Delay(MsOf(bufferBytes_));  // the last buffer SDL took is still playing
    }

private:
    uint32_t MsOf(uint32_t bytes) const {
        return static_cast<uint32_t>(uint64_t{bytes} / 2 * 1000 / rate_);
    }
    // Sleeps until no more than `bytes` of samples wait in SDL's queue.
    void WaitForQueueOf(uint32_t bytes) const {
        for (;;) {
            const Uint32 queued = SDL_GetQueuedAudioSize(id_);
            if (queued <= bytes) return;
            SDL_Delay(std::max<uint32_t>(1, MsOf(queued - bytes)));
        }
    }

    SDL_AudioDeviceID id_;
    uint32_t rate_;
    uint32_t bufferBytes_;
};

class SdlOpener : public SoundOpener {
public:
    ~SdlOpener() override {
        if (up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::unique_ptr<SoundDevice> Open(uint32_t rate, size_t bufferSamples,
                                      std::string* why) override {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = static_cast<Uint16>(bufferSamples);
        SDL_AudioDeviceID id = 0;
        auto open = [&] {
            if (!up_) {
                if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
                up_ = true;
            }
            id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            return 0;
        };
        // The first opening probes for a card, and the libraries say what they do not find.
        if (!up_)
            Quietly(open);
        else
            open();
        if (id == 0) {
            *why = SDL_GetError();
            return nullptr;
        }
        return std::make_unique<SdlDevice>(id, rate, bufferSamples);
    }

    // SDL keeps its error text for each thread until the thread gives it back.
    void ThreadEnds() override { SDL_TLSCleanup(); }

private:
    bool up_ = false;  // SDL's audio was started by an opening (once)
};

}  // namespace

std::unique_ptr<SoundOpener> SdlSoundOpener() { return std::make_unique<SdlOpener>(); }

}  // namespace zp
