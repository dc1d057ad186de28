// live_sound_alsa.cpp — ALSA as the sound device: the "default" PCM (or the one named),
// mono 16-bit at the mixer's rate, with two periods of a buffer each, written from the
// sound's own thread with blocking writes.
//
// libasound is loaded (dlopen) at the first opening and not linked: linking it alone adds
// about 0.7 MB to the resident memory of every run, with sound or without. Its headers give
// the types and the functions' shapes only. ALSA's own error printing is silenced; the one
// line LiveAudio prints says what matters.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cerrno>
#include <string>
#include <type_traits>

#include "host/live_sound_device.h"

namespace zp {

namespace {

// ALSA's messages (a missing card, a plugin not found) go nowhere: the error each call
// returns is told instead.
void Silent(const char*, int, const char*, int, const char*, ...) {}

// The part of libasound used here, loaded once.
struct Alsa {
    void* lib = nullptr;
    decltype(&snd_pcm_open) pcm_open = nullptr;
    decltype(&snd_pcm_nonblock) pcm_nonblock = nullptr;
    decltype(&snd_pcm_close) pcm_close = nullptr;
    decltype(&snd_pcm_hw_params_malloc) hw_params_malloc = nullptr;
    decltype(&snd_pcm_hw_params_free) hw_params_free = nullptr;
    decltype(&snd_pcm_hw_params_any) hw_params_any = nullptr;
    decltype(&snd_pcm_hw_params_set_access) hw_params_set_access = nullptr;
    decltype(&snd_pcm_hw_params_set_format) hw_params_set_format = nullptr;
    decltype(&snd_pcm_hw_params_set_channels) hw_params_set_channels = nullptr;
    decltype(&snd_pcm_hw_params_set_rate_near) hw_params_set_rate_near = nullptr;
    decltype(&snd_pcm_hw_params_set_period_size_near) hw_params_set_period_size_near = nullptr;
    decltype(&snd_pcm_hw_params_set_buffer_size_near) hw_params_set_buffer_size_near = nullptr;
    decltype(&snd_pcm_hw_params) hw_params = nullptr;
    decltype(&snd_pcm_writei) pcm_writei = nullptr;
    decltype(&snd_pcm_recover) pcm_recover = nullptr;
    decltype(&snd_pcm_drain) pcm_drain = nullptr;
    decltype(&snd_pcm_drop) pcm_drop = nullptr;
    decltype(&snd_strerror) strerror = nullptr;
    decltype(&snd_lib_error_set_handler) lib_error_set_handler = nullptr;
    decltype(&snd_config_update_free_global) config_update_free_global = nullptr;

    // Loads the library; false, with *why, when it or one of its functions is missing.
    bool Load(std::string* why) {
        lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = ::dlerror();
            *why = e ? e : "libasound.so.2 could not be loaded";
            return false;
        }
        bool all = true;
        auto get = [&](auto& fn, const char* name, const char* version = nullptr) {
            void* p = version ? ::dlvsym(lib, name, version) : ::dlsym(lib, name);
            if (!p) {
                if (all) *why = std::string("libasound.so.2 has no ") + name;
                all = false;
            }
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        };
        get(pcm_open, "snd_pcm_open");
        get(pcm_nonblock, "snd_pcm_nonblock");
        get(pcm_close, "snd_pcm_close");
        get(hw_params_malloc, "snd_pcm_hw_params_malloc");
        get(hw_params_free, "snd_pcm_hw_params_free");
        get(hw_params_any, "snd_pcm_hw_params_any");
        get(hw_params_set_access, "snd_pcm_hw_params_set_access");
        get(hw_params_set_format, "snd_pcm_hw_params_set_format");
        get(hw_params_set_channels, "snd_pcm_hw_params_set_channels");
        // These three had other shapes before ALSA 0.9.0rc4; the headers give today's.
        get(hw_params_set_rate_near, "snd_pcm_hw_params_set_rate_near", "ALSA_0.9.0rc4");
        get(hw_params_set_period_size_near, "snd_pcm_hw_params_set_period_size_near",
            "ALSA_0.9.0rc4");
        get(hw_params_set_buffer_size_near, "snd_pcm_hw_params_set_buffer_size_near",
            "ALSA_0.9.0rc4");
        get(hw_params, "snd_pcm_hw_params");
        get(pcm_writei, "snd_pcm_writei");
        get(pcm_recover, "snd_pcm_recover");
        get(pcm_drain, "snd_pcm_drain");
        get(pcm_drop, "snd_pcm_drop");
        get(strerror, "snd_strerror");
        get(lib_error_set_handler, "snd_lib_error_set_handler");
        get(config_update_free_global, "snd_config_update_free_global");
        if (!all) {
            ::dlclose(lib);
            lib = nullptr;
            return false;
        }
        lib_error_set_handler(&Silent);
        return true;
    }

    ~Alsa() {
        if (!lib) return;
        config_update_free_global();  // the configuration ALSA read and keeps for the process
        lib_error_set_handler(nullptr);
        ::dlclose(lib);
    }
};

class AlsaDevice : public SoundDevice {
public:
    AlsaDevice(const Alsa& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {}
    ~AlsaDevice() override {
        alsa_.pcm_drop(pcm_);
        alsa_.pcm_close(pcm_);
    }
    AlsaDevice(const AlsaDevice&) = delete;
    AlsaDevice& operator=(const AlsaDevice&) = delete;

    bool Write(const int16_t* samples, size_t n, std::string* why) override {
        while (n > 0) {
            snd_pcm_sframes_t put = alsa_.pcm_writei(pcm_, samples, n);
            if (put < 0) {
                // An underrun (the thread came late) or a suspended card: start again.
                const int err = alsa_.pcm_recover(pcm_, static_cast<int>(put), 1);
                if (err < 0) {
                    *why = alsa_.strerror(err);
                    return false;
                }
                continue;
            }
            samples += put;
            n -= static_cast<size_t>(put);
        }
        return true;
    }

    void Drain() override { alsa_.pcm_drain(pcm_); }

private:
    const Alsa& alsa_;
    snd_pcm_t* pcm_;
};

class AlsaOpener : public SoundOpener {
public:
    explicit AlsaOpener(std::string pcmName)
        : name_(pcmName.empty() ? std::string("default") : std::move(pcmName)) {}

    std::unique_ptr<SoundDevice> Open(uint32_t rate, size_t bufferSamples,
                                      std::string* why) override {
        if (!alsa_.lib && !alsa_.Load(why)) return nullptr;
        // Opened without waiting, so that a card another program holds is refused rather
        // than waited for; the writes then block.
        snd_pcm_t* pcm = nullptr;
        int err = alsa_.pcm_open(&pcm, name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err < 0) {
            *why = "ALSA " + name_ + ": " + alsa_.strerror(err);
            return nullptr;
        }
        auto device = std::make_unique<AlsaDevice>(alsa_, pcm);
        const char* step = "blocking writes";
        err = alsa_.pcm_nonblock(pcm, 0);
        if (err >= 0) err = SetUp(pcm, rate, bufferSamples, &step);
        if (err < 0) {
            *why = "ALSA " + name_ + ": " + step + ": " + alsa_.strerror(err);
            return nullptr;
        }
        return device;
    }

private:
    // Mono 16-bit samples at rate, two periods of bufferSamples each: the thread wakes once a
    // buffer has played. *step names what was refused.
    int SetUp(snd_pcm_t* pcm, uint32_t rate, size_t bufferSamples, const char** step) {
        snd_pcm_hw_params_t* hw = nullptr;
        int err = 0;
        // Keeps the first refusal and what it refused.
        auto did = [&](const char* what, int result) {
            if (result < 0) {
                err = result;
                *step = what;
            }
            return result >= 0;
        };
        if (!did("parameters", alsa_.hw_params_malloc(&hw))) return err;
        unsigned int got = rate;
        snd_pcm_uframes_t period = bufferSamples, buffer = 2 * bufferSamples;
        static_cast<void>(
            did("parameters", alsa_.hw_params_any(pcm, hw)) &&
            did("interleaved access",
                alsa_.hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) &&
            did("16-bit samples", alsa_.hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16)) &&
            did("one channel", alsa_.hw_params_set_channels(pcm, hw, 1)) &&
            did("the rate", alsa_.hw_params_set_rate_near(pcm, hw, &got, nullptr)) &&
            did("the rate", got == rate ? 0 : -EINVAL) &&
            did("the period", alsa_.hw_params_set_period_size_near(pcm, hw, &period, nullptr)) &&
            did("the buffer", alsa_.hw_params_set_buffer_size_near(pcm, hw, &buffer)) &&
            did("parameters", alsa_.hw_params(pcm, hw)));
        alsa_.hw_params_free(hw);
        return err;
    }

    std::string name_;
    Alsa alsa_;
};

}  // namespace

std::unique_ptr<SoundOpener> AlsaSoundOpener(std::string pcmName) {
    return std::make_unique<AlsaOpener>(std::move(pcmName));
}

}  // namespace zp
