// live.h — the live backend: a real window (SDL2) showing the framebuffer, real
// mouse and keyboard input, the real clock and a real audio device.
//
// The screen size must be known before the System is built, so the backend is
// opened first (Open), the System is built with its screen size, and then the
// backend is attached to it (Attach) and installed.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "core/backend.h"
#include "host/config.h"
#include "host/live_mixer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace zp {

class LiveBackend : public Backend {
public:
    // Starts SDL's video and opens the window titled "Zandrel": width×height pixels, or
    // with opts.fullscreen the whole desktop (the screen is then the desktop's size when
    // width and height are 0, else width×height scaled to fit). nullptr with *why when
    // there is no display or no window. err gets the problems met later (no sound device).
    static std::unique_ptr<LiveBackend> Open(const HostOptions& opts, int width, int height,
                                             std::ostream& err, std::string* why);
    ~LiveBackend() override;
    LiveBackend(const LiveBackend&) = delete;
    LiveBackend& operator=(const LiveBackend&) = delete;

    // The screen size the System must be built with.
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }

    // Joins the system before the module runs: opens the audio device (silence, after one
    // message on err, when there is none) and follows the sound player, puts the emulated
    // pointer where the real one is over the window, and starts the clock at sys.Now().
    void Attach(System& sys);

    // Waits on the real clock until untilMs or until input comes (window events are
    // handled meanwhile); the clock is then the real time. Throws ForcedStop{0} when
    // the window is closed.
    void Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) override;
    // Shows the framebuffer when it changed, hides the pointer while the module's cursor is
    // none.
    void Present(System& sys) override;
    // Closes the audio device.
    int Finish(System& sys, int exitCode) override;

private:
    explicit LiveBackend(std::ostream& err);
    uint32_t RealNow() const;
    void Translate(System& sys, const void* sdlEvent, std::vector<InputEvent>& out);
    void Show();
    void CloseAudio();

    std::ostream& err_;
    int width_ = 0, height_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool videoUp_ = false;
    System* sys_ = nullptr;
    uint64_t startTicks_ = 0;
    uint64_t shownVersion_ = UINT64_MAX;
    int cursorShown_ = -1;  // the system pointer: -1 unknown, 0 hidden, 1 shown

    // Sound: the mixer is shared with the device's thread, under the device lock.
    uint32_t audioDevice_ = 0;
    LiveMixer mixer_;
};

}  // namespace zp
