// live_audio.cpp — the sound device, opened on a thread of its own while a sound plays.
#include "host/live_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "host/live_quiet.h"

namespace zp {

namespace {

void AudioCallback(void* user, Uint8* stream, int len) {
    // SDL holds the device lock while it calls this.
    static_cast<LiveMixer*>(user)->Fill(reinterpret_cast<int16_t*>(stream),
                                        static_cast<size_t>(len) / sizeof(int16_t));
}

}  // namespace

LiveAudio::~LiveAudio() {
    if (openThread_) {
        const Opened o = TakeOpening();
        if (o.device) SDL_CloseAudioDevice(o.device);
    }
    Close();
    if (audioUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

LiveAudio::Opened LiveAudio::OpenDevice(LiveMixer* mixer, bool firstTime) {
    Opened o;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(SoundPlayer::kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = AudioCallback;
    want.userdata = mixer;
    auto open = [&] {
        if (firstTime) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                o.trouble = SDL_GetError();
                return 0;
            }
            o.up = true;
        }
        SDL_AudioSpec have{};
        o.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (o.device == 0) o.trouble = SDL_GetError();
        return 0;
    };
    // The first opening probes for a card, and the libraries say what they do not find.
    if (firstTime)
        Quietly(open);
    else
        open();
    return o;
}

int LiveAudio::OpenOnThread(void* opening) {
    auto* o = static_cast<Opening*>(opening);
    o->result = OpenDevice(o->mixer, o->firstTime);
    o->done.store(true);
    return 0;
}

LiveAudio::Opened LiveAudio::TakeOpening() {
    SDL_WaitThread(openThread_, nullptr);
    openThread_ = nullptr;
    Opened o = opening_->result;
    opening_.reset();
    audioUp_ = audioUp_ || o.up;
    return o;
}

void LiveAudio::Play(const SoundPlayer::Segment& s, uint32_t nowMs) {
    wanted_ = s;
    if (missing_) return;
    if (device_) {
        StartMixer(nowMs);
    } else if (!openThread_) {
        opening_ = std::make_unique<Opening>();
        opening_->mixer = &mixer_;
        opening_->firstTime = !audioUp_;
        openThread_ = SDL_CreateThread(OpenOnThread, "zandrel-sound", opening_.get());
        if (!openThread_) {
            opening_.reset();
            missing_ = true;
            err_ << "zandrel: no sound device (" << SDL_GetError() << "); playing silently\n";
        }
    }
}

void LiveAudio::Stop() {
    wanted_ = {};
    Close();  // a device still being opened is closed when it is found open (Poll)
}

void LiveAudio::Poll(uint32_t nowMs) {
    if (openThread_ && opening_->done.load()) {
        const Opened o = TakeOpening();
        if (!o.device) {
            missing_ = true;
            err_ << "zandrel: no sound device (" << o.trouble << "); playing silently\n";
            return;
        }
        device_ = o.device;
        StartMixer(nowMs);
        return;
    }
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    const bool playing = mixer_.Playing();
    SDL_UnlockAudioDevice(device_);
    if (!playing) Close();
}

void LiveAudio::StartMixer(uint32_t nowMs) {
    const SoundPlayer::Segment& s = wanted_;
    if (!s.samples || (!s.loop && nowMs >= s.endMs)) {
        Close();
        return;
    }
    // Where the sound is by now on the module's time line, in output samples.
    const uint64_t from =
        (static_cast<uint64_t>(nowMs - std::min(nowMs, s.startMs)) * SoundPlayer::kMixRate) / 1000;
    SDL_LockAudioDevice(device_);
    mixer_.Start(s, from);
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
}

void LiveAudio::Close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);  // waits for the device's thread: no callback after this
    device_ = 0;
    mixer_.Stop();
}

}  // namespace zp
