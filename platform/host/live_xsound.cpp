// live_xsound.cpp — the Xlib face's sound: the SDL module's LiveAudio, loaded at the first
// sound.
#include <dlfcn.h>

#include <string>

#include "host/live_sound.h"

// The SDL module's maker, when it is linked into this program (the tests).
extern "C" zp::LiveSound* zandrel_sdl_sound(std::ostream& err) __attribute__((weak));

namespace zp {

namespace {

// The SDL module: beside the module this code is in.
std::string SdlModulePath() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&OpenLiveSound), &info) || !info.dli_fname) return {};
    std::string dir = info.dli_fname;
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    return dir + "zandrel-sdl.so";
}

class DeferredSound final : public LiveSound {
public:
    explicit DeferredSound(std::ostream& err) : err_(err) {}
    void Play(const SoundPlayer::Segment& s, uint32_t nowMs) override {
        if (!device_ && !missing_) Load();
        if (device_) device_->Play(s, nowMs);
    }
    void Stop() override {
        if (device_) device_->Stop();
    }
    void Poll(uint32_t nowMs) override {
        if (device_) device_->Poll(nowMs);
    }

private:
    void Load() {
        LiveSoundMaker make = zandrel_sdl_sound ? &zandrel_sdl_sound : nullptr;
        if (!make) {
            const std::string path = SdlModulePath();
            void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            make = module ? reinterpret_cast<LiveSoundMaker>(::dlsym(module, "zandrel_sdl_sound"))
                          : nullptr;
            if (!make) {
                const char* e = ::dlerror();
                err_ << "zandrel: no sound device (" << path
                     << " cannot be loaded: " << (e ? e : "?") << "); playing silently\n";
                missing_ = true;
                return;
            }
        }
        device_.reset(make(err_));
        missing_ = !device_;
    }

    std::ostream& err_;
    std::unique_ptr<LiveSound> device_;
    bool missing_ = false;
};

}  // namespace

std::unique_ptr<LiveSound> OpenLiveSound(std::ostream& err) {
    return std::make_unique<DeferredSound>(err);
}

}  // namespace zp
