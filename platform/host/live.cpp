// live.cpp — the live backend: the SDL2 window, input, real clock and audio device.
#include "host/live.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "core/system.h"
#include "gdi/gdi.h"
#include "host/live_keys.h"
#include "sound/sound.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

namespace {

// Wakes the wait at least this often, so the clock and deadlines are looked at.
constexpr uint32_t kMaxSleepMs = 1000;

void AudioCallback(void* user, Uint8* stream, int len) {
    // SDL holds the device lock while it calls this.
    static_cast<LiveMixer*>(user)->Fill(reinterpret_cast<int16_t*>(stream),
                                        static_cast<size_t>(len) / sizeof(int16_t));
}

// Whether the SDL video driver puts the window on a screen a person can see.
bool ShownDriver(const char* driver) {
    const std::string name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && name == asked;
}

}  // namespace

LiveBackend::LiveBackend(std::ostream& err) : err_(err) {}

std::unique_ptr<LiveBackend> LiveBackend::Open(const HostOptions& opts, int width, int height,
                                               std::ostream& err, std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = what + " (" + SDL_GetError() + ")";
        return nullptr;
    };
    std::unique_ptr<LiveBackend> b(new LiveBackend(err));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no display could be opened");
    b->videoUp_ = true;
    // When the display named cannot be reached, SDL falls back to drawing into memory,
    // where nobody would see the window: that is no display, unless asked for by name.
    if (!ShownDriver(SDL_GetCurrentVideoDriver())) {
        SDL_SetError("only the %s video driver, which shows nothing", SDL_GetCurrentVideoDriver());
        return fail("no display could be opened");
    }

    // A full-screen window covers the desktop; the screen is the desktop's size unless
    // one was named. (The window is made at the desktop's size even so: without a window
    // manager, nobody else would stretch it.)
    int windowWidth = width, windowHeight = height;
    SDL_DisplayMode mode;
    if (opts.fullscreen && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        windowWidth = mode.w;
        windowHeight = mode.h;
        if (width <= 0 || height <= 0) {
            width = std::clamp(mode.w, kMinScreenSide, kMaxScreenSide);
            height = std::clamp(mode.h, kMinScreenSide, kMaxScreenSide);
        }
    }
    if (width <= 0 || height <= 0) width = windowWidth = 640, height = windowHeight = 480;
    b->width_ = width;
    b->height_ = height;

    const Uint32 flags =
        SDL_WINDOW_SHOWN | (opts.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE);
    b->window_ = SDL_CreateWindow("Zandrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  windowWidth, windowHeight, flags);
    if (!b->window_) return fail("no window could be opened");
    b->renderer_ = SDL_CreateRenderer(b->window_, -1, 0);
    if (!b->renderer_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!b->renderer_) return fail("no renderer for the window");
    // The screen keeps its size; a larger window (or the whole desktop) scales it, with
    // black bars where the shapes differ. Mouse positions come back in screen pixels.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(b->renderer_, width, height);
    b->texture_ = SDL_CreateTexture(b->renderer_, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!b->texture_) return fail("no texture for the screen");
    // Keys are translated one by one (US layout); no text input or input method.
    SDL_StopTextInput();
    return b;
}

LiveBackend::~LiveBackend() {
    CloseAudio();
    if (sys_) sys_->sound().SetSink(nullptr);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void LiveBackend::Attach(System& sys) {
    sys_ = &sys;
    startTicks_ = SDL_GetTicks64() - sys.Now();

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(SoundPlayer::kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = AudioCallback;
    want.userdata = &mixer_;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        err_ << "zandrel: no sound device (" << SDL_GetError() << "); playing silently\n";
    } else {
        SDL_AudioSpec have{};
        audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audioDevice_ == 0) {
            err_ << "zandrel: no sound device (" << SDL_GetError() << "); playing silently\n";
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            SDL_PauseAudioDevice(audioDevice_, 0);
        }
    }
    if (audioDevice_) {
        sys.sound().SetSink([this](const SoundPlayer::Segment* playing) {
            SDL_LockAudioDevice(audioDevice_);
            if (playing)
                mixer_.Start(*playing);
            else
                mixer_.Stop();
            SDL_UnlockAudioDevice(audioDevice_);
        });
    }

    // The saver measures movement from where the pointer is when it starts: the emulated
    // pointer starts where the real one is, when that is over the window.
    SDL_PumpEvents();
    if (SDL_GetMouseFocus() == window_) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer_, x, y, &lx, &ly);
        SetCursorPos(ClampToScreen(static_cast<int>(lx), width_),
                     ClampToScreen(static_cast<int>(ly), height_));
    }
}

void LiveBackend::CloseAudio() {
    if (!audioDevice_) return;
    SDL_CloseAudioDevice(audioDevice_);
    audioDevice_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (sys_) sys_->sound().SetSink(nullptr);
}

uint32_t LiveBackend::RealNow() const {
    return static_cast<uint32_t>(
        std::min<uint64_t>(SDL_GetTicks64() - startTicks_, UINT32_MAX - 1));
}

void LiveBackend::Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) {
    for (;;) {
        const uint32_t now = std::max(sys.Now(), RealNow());
        sys.SetNow(now);
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) Translate(sys, &ev, out);
        if (!out.empty() || now >= untilMs) return;
        const uint32_t sleep = std::min(untilMs - now, kMaxSleepMs);
        if (SDL_WaitEventTimeout(&ev, static_cast<int>(sleep))) Translate(sys, &ev, out);
    }
}

void LiveBackend::Translate(System& sys, const void* sdlEvent, std::vector<InputEvent>& out) {
    const SDL_Event& ev = *static_cast<const SDL_Event*>(sdlEvent);
    InputEvent in;
    switch (ev.type) {
        case SDL_QUIT:
            // A person who closes the window wants it gone now, password or not.
            sys.trace().Line("stopped: the window was closed");
            throw ForcedStop{0};
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Show();
            return;
        case SDL_MOUSEMOTION:
            in.type = InputEvent::Type::MouseMove;
            in.x = ClampToScreen(ev.motion.x, width_);
            in.y = ClampToScreen(ev.motion.y, height_);
            SetModifiers(in, static_cast<uint16_t>(SDL_GetModState()));
            out.push_back(in);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            auto button = ButtonOf(ev.button.button);
            if (!button) return;
            in.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::ButtonDown
                                                     : InputEvent::Type::ButtonUp;
            in.button = *button;
            in.x = ClampToScreen(ev.button.x, width_);
            in.y = ClampToScreen(ev.button.y, height_);
            SetModifiers(in, static_cast<uint16_t>(SDL_GetModState()));
            out.push_back(in);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (auto key = KeyInput(ev.key.keysym.sym, ev.key.keysym.mod, ev.type == SDL_KEYDOWN))
                out.push_back(*key);
            return;
        default:
            return;
    }
}

void LiveBackend::Show() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void LiveBackend::Present(System& sys) {
    const Framebuffer& screen = sys.gdi().Screen();
    if (screen.Version() != shownVersion_) {
        SDL_UpdateTexture(texture_, nullptr, screen.Pixels(), screen.Width() * 4);
        shownVersion_ = screen.Version();
        Show();
    }
    const int shown = sys.user().CurrentCursor() ? 1 : 0;
    if (shown != cursorShown_) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        cursorShown_ = shown;
    }
}

int LiveBackend::Finish(System&, int exitCode) {
    CloseAudio();
    return exitCode;
}

}  // namespace zp
