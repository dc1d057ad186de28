// live.cpp — the live face: the SDL2 window (its own, the whole desktop's, or one handed
// over), input, the real clock, the audio device, and an end by signal.
#include "host/live.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "core/system.h"
#include "gdi/gdi.h"
#include "host/daemon_args.h"
#include "host/desktop.h"
#include "host/live_audio.h"
#include "host/live_getimage.h"
#include "host/live_keys.h"
#include "host/live_quiet.h"
#include "host/live_sdl_keys.h"
#include "host/live_signals.h"
#include "host/live_wait.h"
#include "host/live_x11.h"
#include "host/program_icon.h"
#include "sound/sound.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

namespace {

// Wakes the wait at least this often, so the clock is looked at.
constexpr uint32_t kMaxSleepMs = 1000;
// How often a handed window is looked at, so that the run ends soon after it is destroyed.
constexpr uint32_t kHandedLookMs = 250;

// Whether the SDL video driver puts the window on a screen a person can see.
bool ShownDriver(const char* driver) {
    const std::string name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && name == asked;
}

// The X connection under SDL's window, when it is on X11.
_XDisplay* X11DisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

}  // namespace

LiveBackend::LiveBackend(std::ostream& err) : err_(err) {}

std::unique_ptr<LiveBackend> LiveBackend::Open(const HostOptions& opts, int width, int height,
                                               bool readDesktop, std::ostream& err,
                                               std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = what + " (" + SDL_GetError() + ")";
        return nullptr;
    };
    // Signals are ours; the desktop may blank while we run; the window's own surface, not a
    // renderer, shows the screen; a click that focuses the window counts as a click.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    std::unique_ptr<LiveBackend> b(new LiveBackend(err));
    // On X11, what the screen shows is read on a connection of its own while SDL starts.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool maybeX11 = display && *display && !(wayland && *wayland) && !opts.hostWindow;
    std::future<X11Screen> screenRead;
    // An X error (a handed window the daemon has already destroyed) fails the request; it
    // does not end the program before the daemon's SIGTERM ends the run.
    if (display && *display) QuietXErrors();
    // A window of its own covers only its part of the screen: only that part is read.
    const int partWidth = opts.fullscreen ? 0 : (width > 0 ? width : 640);
    const int partHeight = opts.fullscreen ? 0 : (height > 0 ? height : 480);
    if (maybeX11) {
        screenRead = std::async(std::launch::async, [readDesktop, partWidth, partHeight] {
            return ReadX11Screen(readDesktop, partWidth, partHeight);
        });
    }
    if (opts.hostWindow) {
        // The handed window must be there: a wrong id would have SDL size the screen from
        // nothing.
        b->handed_ = std::make_unique<HandedWindow>(opts.hostWindow);
        if (!b->handed_->Found()) {
            if (why) *why = b->handed_->Why();
            return nullptr;
        }
        // XScreenSaver's helper paints the desktop the saver starts over while SDL starts;
        // the screen takes it just before the first picture (Attach).
        if (readDesktop)
            b->helperPicture_ = std::async(std::launch::async, PictureFromHelper, b->handed_->Id(),
                                           kHelperTimeoutMs, [] { return SignalWatch::Came(); });
    }
    const std::string displayName = display && *display ? display : "";
    // The video drivers SDL tries before it finds one print their own complaints (Wayland's
    // about XDG_RUNTIME_DIR on an X display); ours below says what matters, once.
    if (Quietly([] { return SDL_InitSubSystem(SDL_INIT_VIDEO); }) != 0)
        return fail(displayName.empty() ? std::string("no display could be opened")
                                        : "the display " + displayName + " could not be opened");
    b->videoUp_ = true;
    // When the display named cannot be reached, SDL falls back to drawing into memory,
    // where nobody would see the window: that is no display, unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!ShownDriver(driver)) {
        SDL_SetError("only the %s video driver, which shows nothing", driver);
        return fail(displayName.empty() ? std::string("no display could be opened")
                                        : "the display " + displayName + " could not be opened");
    }
    const bool x11 = driver && std::string(driver) == "x11";

    if (opts.hostWindow) {
        // A daemon's window: the screen is its size, down to the smallest screen.
        b->window_ =
            SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(b->handed_->Id())));
        if (!b->window_) return fail("the handed window cannot be used");
        b->width_ = std::clamp(b->handed_->Width(), kMinHandedWidth, kMaxScreenSide);
        b->height_ = std::clamp(b->handed_->Height(), kMinHandedHeight, kMaxScreenSide);
    } else {
        // What the screen shows, read before our window covers it; and whether a window
        // manager is there to make a window full screen.
        X11Screen x;
        if (screenRead.valid()) {
            X11Screen read = screenRead.get();
            if (x11) x = std::move(read);
        }
        if (readDesktop && x.image.empty()) {
            if (!x11 && ShownDriver(driver) && std::string(driver) != "dummy")
                err << "zandrel: the screen of this desktop (" << driver
                    << ") cannot be read; the saver starts over a drawn desktop\n";
            else if (x11)
                err << "zandrel: the screen could not be read (" << x.why
                    << "); the saver starts over a drawn desktop\n";
        }

        int windowWidth = width, windowHeight = height;
        SDL_DisplayMode mode;
        if (opts.fullscreen && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 &&
            mode.h > 0) {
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
        b->fullscreen_ = opts.fullscreen;

        if (!x.image.empty()) {
            // The part of the screen the window covers (centred, as it is opened), as read.
            b->desktop_ = std::move(x.image);
            b->desktopWidth_ = x.imageWidth;
            b->desktopHeight_ = x.imageHeight;
        }

        // Without a window manager nobody makes a window full screen, and SDL would wait for
        // one in vain: a borderless window at the desktop's size covers it just the same.
        Uint32 flags = SDL_WINDOW_SHOWN;
        int at = SDL_WINDOWPOS_CENTERED;
        if (opts.fullscreen && x11 && x.opened && !x.windowManager) {
            flags |= SDL_WINDOW_BORDERLESS;
            at = 0;
        } else if (opts.fullscreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        } else {
            flags |= SDL_WINDOW_RESIZABLE;
        }
        b->window_ = SDL_CreateWindow("Zandrel", at, at, windowWidth, windowHeight, flags);
        if (!b->window_) return fail("no window could be opened");
    }
    // The window's surface is made at the first present, once the screen's image is no
    // longer held twice.
    b->presenter_ = std::make_unique<LivePresenter>(b->window_, b->width_, b->height_);
    // Characters come from the user's keyboard layout.
    SDL_StartTextInput();
    // On X11 the wait sleeps on the connection itself; elsewhere SDL's wait does.
    _XDisplay* xdpy = X11DisplayOf(b->window_);
    std::function<void()> waker;
    if (!xdpy) {
        // SDL's own wait is woken by an event of ours.
        const Uint32 wakeEvent = SDL_RegisterEvents(1);
        waker = [wakeEvent] {
            SDL_Event ev{};
            ev.type = wakeEvent;
            SDL_PushEvent(&ev);
        };
    }
    b->signals_ = std::make_unique<SignalWatch>(std::move(waker));
    if (xdpy) b->xwait_ = std::make_unique<XConnectionWait>(xdpy, b->signals_->WakeFd());
    // Sound goes to ALSA on X11, and to SDL's audio elsewhere.
    const bool onX11 = xdpy != nullptr;
    b->audio_ = std::make_unique<LiveAudio>(err, ChooseSoundOpener(opts, [&] {
                                                return onX11 ? AlsaSoundOpener(opts.soundDevice)
                                                             : SdlSoundOpener();
                                            }));
    return b;
}

LiveBackend::~LiveBackend() {
    xwait_.reset();
    signals_.reset();
    if (sys_) sys_->sound().SetSink(nullptr);
    audio_.reset();
    Grab(false);
    presenter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void LiveBackend::Attach(System& sys) {
    sys_ = &sys;
    Framebuffer& screen = sys.gdi().Screen();
    if (helperPicture_.valid()) {
        // XScreenSaver's helper's picture, as large as the handed window, at its top left;
        // the drawn desktop where it gave none.
        HelperPicture got = helperPicture_.get();
        if (!got.why.empty())
            err_ << "zandrel: no desktop from xscreensaver-getimage (" << got.why
                 << "); the saver starts over a drawn desktop\n";
        if (got.image.empty())
            PrepareDesktop(sys, err_);
        else if (got.width == screen.Width() && got.height == screen.Height())
            ShowDesktop(sys, std::move(got.image));
        else
            ShowDesktop(sys, PlaceDesktopPicture(got.image.data(), got.width, got.height,
                                                 screen.Width(), screen.Height()));
    }
    if (!desktop_.empty()) {
        // The real desktop: the part under the window, the rest (if the screen is larger) in
        // the desktop colour.
        const int sw = screen.Width(), sh = screen.Height();
        if (desktopWidth_ == sw && desktopHeight_ == sh) {
            ShowDesktop(sys, std::move(desktop_));
        } else {
            std::vector<uint32_t> part(static_cast<size_t>(sw) * sh, kDesktopColour);
            const int w = std::min(sw, desktopWidth_);
            const int h = std::min(sh, desktopHeight_);
            for (int y = 0; y < h; ++y)
                std::copy_n(&desktop_[static_cast<size_t>(y) * desktopWidth_], w,
                            &part[static_cast<size_t>(y) * sw]);
            desktop_ = {};
            ShowDesktop(sys, std::move(part));
        }
        desktop_ = {};
    }
    dirtyWatch_ = screen.WatchDirty();
    if (!handed_) {
        std::vector<uint32_t> icon;
        int iw = 0, ih = 0;
        if (ProgramIconPixels(sys, icon, iw, ih)) {
            if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), iw, ih, 32, iw * 4,
                                                                    SDL_PIXELFORMAT_ARGB8888)) {
                SDL_SetWindowIcon(window_, s);
                SDL_FreeSurface(s);
            }
        }
    }
    // The first frame: the desktop the saver starts over, shown before the module starts.
    // The sound device is opened after it (Present): finding one (or none) takes longer
    // than everything else at start-up.
    presenter_->Present(screen, RECT{});

    // The saver measures movement from where the pointer is when it starts: the emulated
    // pointer starts where the real one is, when that is over the window.
    SDL_PumpEvents();
    if (SDL_GetMouseFocus() == window_) {
        int x = 0, y = 0, sx = 0, sy = 0;
        SDL_GetMouseState(&x, &y);
        presenter_->ToScreen(x, y, &sx, &sy);
        SetCursorPos(static_cast<SHORT>(sx), static_cast<SHORT>(sy));
    }
    startTicks_ = SDL_GetTicks64() - sys.Now();
    // The sound device follows the sound player: open while a sound plays, and opened only
    // then (never, with the module's sound off).
    sys.sound().SetSink([this](const SoundPlayer::Segment* playing) {
        if (playing)
            audio_->Play(*playing, RealNow());
        else
            audio_->Stop();
    });
}

void LiveBackend::Grab(bool on) {
    if (on == grabbed_ || !window_) return;
    grabbed_ = on;
    if (on) {
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
    }
    SDL_SetWindowKeyboardGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowMouseGrab(window_, on ? SDL_TRUE : SDL_FALSE);
}

uint32_t LiveBackend::RealNow() const {
    return static_cast<uint32_t>(
        std::min<uint64_t>(SDL_GetTicks64() - startTicks_, UINT32_MAX - 1));
}

void LiveBackend::Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) {
    for (;;) {
        if (SignalWatch::Came()) {
            sys.trace().Line("stopped: ended by a signal");
            throw ForcedStop{0};
        }
        const uint32_t now = std::max(sys.Now(), RealNow());
        sys.SetNow(now);
        if (handed_ && !handed_->StillThere()) {
            // Its owner closed it (the settings tool, or its preview moved to another saver).
            sys.trace().Line("stopped: the window was destroyed");
            throw ForcedStop{0};
        }
        // The connection is read once a wake-up, and only when something came on it (or
        // with no wait of our own, as SDL's event functions do).
        if (pumpDue_ || !xwait_) SDL_PumpEvents();
        pumpDue_ = false;
        SDL_Event ev;
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
            Translate(sys, &ev, out);
        audio_->Poll(now);
        if (!out.empty() || now >= untilMs) return;
        // Sleep until the next timer falls due or an event (or a signal) comes.
        const uint32_t sleep = std::min(untilMs - now, handed_ ? kHandedLookMs : kMaxSleepMs);
        if (xwait_) {
            pumpDue_ = xwait_->Sleep(static_cast<int>(sleep)) == XConnectionWait::Woke::Events;
        } else if (SDL_WaitEventTimeout(&ev, static_cast<int>(sleep))) {
            Translate(sys, &ev, out);
        }
    }
}

void LiveBackend::Translate(System& sys, const void* sdlEvent, std::vector<InputEvent>& out) {
    const SDL_Event& ev = *static_cast<const SDL_Event*>(sdlEvent);
    InputEvent in;
    int sx = 0, sy = 0;
    switch (ev.type) {
        case SDL_QUIT:
            // A person who closes the window wants it gone now, password or not.
            sys.trace().Line("stopped: the window was closed");
            throw ForcedStop{0};
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                presenter_->Invalidate();
                presenter_->Present(sys.gdi().Screen(), RECT{});
            }
            return;
        case SDL_MOUSEMOTION:
            in.type = InputEvent::Type::MouseMove;
            presenter_->ToScreen(ev.motion.x, ev.motion.y, &sx, &sy);
            in.x = static_cast<int16_t>(sx);
            in.y = static_cast<int16_t>(sy);
            SetModifiers(in, ModsOfSdl(static_cast<uint16_t>(SDL_GetModState())));
            out.push_back(in);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            auto button = ButtonOf(ev.button.button);
            if (!button) return;
            in.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::ButtonDown
                                                     : InputEvent::Type::ButtonUp;
            in.button = *button;
            presenter_->ToScreen(ev.button.x, ev.button.y, &sx, &sy);
            in.x = static_cast<int16_t>(sx);
            in.y = static_cast<int16_t>(sy);
            SetModifiers(in, ModsOfSdl(static_cast<uint16_t>(SDL_GetModState())));
            out.push_back(in);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The character a press makes on the user's layout comes as the text event SDL
            // queues right behind it; a key that makes none has no text event.
            std::optional<uint8_t> typed;
            SDL_Event next;
            if (ev.type == SDL_KEYDOWN &&
                SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                next.type == SDL_TEXTINPUT) {
                typed = AnsiOfUtf8(next.text.text);
                SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            }
            if (auto key =
                    KeyInput(KeyOfSdl(ev.key.keysym.sym), ModsOfSdl(ev.key.keysym.mod),
                             ev.type == SDL_KEYDOWN, typed, PlaceOfSdl(ev.key.keysym.scancode)))
                out.push_back(*key);
            return;
        }
        case SDL_TEXTINPUT:  // an input method's text, with no key press of its own
            for (const InputEvent& key : TextInput(ev.text.text)) out.push_back(key);
            return;
        default:
            return;
    }
}

void LiveBackend::Present(System& sys) {
    Framebuffer& screen = sys.gdi().Screen();
    presenter_->Present(screen, screen.TakeDirtyRect(dirtyWatch_));
    const int shown = sys.user().CurrentCursor() ? 1 : 0;
    if (shown != cursorShown_) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        cursorShown_ = shown;
    }
    // Full screen, keys and pointer are the saver's alone while it runs: a password typed
    // at its prompt reaches nothing else.
    if (fullscreen_) Grab(saverWindow_.Shown(sys));
}

int LiveBackend::Finish(System&, int exitCode) {
    Grab(false);
    audio_->Stop();
    return exitCode;
}

int LiveBackend::EndSignal() const { return SignalWatch::Which() == SIGTERM ? SIGTERM : 0; }

std::optional<OpenedFace> OpenLiveFace(FaceArgs& args, std::string* why) {
    const HostOptions& o = args.options;
    const bool desktopSize = o.fullscreen && !o.screenGiven;
    // The real desktop (in a handed window, the one XScreenSaver's helper gives), unless a
    // picture is named.
    const bool readDesktop = args.config.desktopPng.empty();
    auto live =
        LiveBackend::Open(o, desktopSize ? 0 : args.config.screenWidth,
                          desktopSize ? 0 : args.config.screenHeight, readDesktop, args.err, why);
    if (!live) return std::nullopt;
    args.config.screenWidth = live->ScreenWidth();
    args.config.screenHeight = live->ScreenHeight();
    LiveBackend* raw = live.get();
    OpenedFace face{std::move(live), [raw](System& sys) { raw->Attach(sys); }, std::nullopt};
    face.givesDesktop = raw->GivesDesktop();
    // A person ends a live run; the watchdog presses Escape only when seconds were given.
    if (o.secondsGiven) face.escapeAtMs = o.seconds * 1000;
    return face;
}

}  // namespace zp

// What the program looks up in the module (faces.cpp).
extern "C" __attribute__((visibility("default"))) zp::FaceOpener zandrel_sdl_face_opener() {
    return &zp::OpenLiveFace;
}
