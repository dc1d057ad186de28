// live_xface.cpp — the live face on X11 with Xlib alone: the window (its own, the whole
// desktop's, or one handed over), input, the real clock, the sound device, an end by signal.
#include "host/live_xface.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>

#include "core/system.h"
#include "gdi/gdi.h"
#include "host/daemon_args.h"
#include "host/desktop.h"
#include "host/live_audio.h"
#include "host/live_keys.h"
#include "host/live_signals.h"
#include "host/live_wait.h"
#include "host/live_x11.h"
#include "host/live_xkeys.h"
#include "host/live_xpresent.h"
#include "host/live_xwindow.h"
#include "host/program_icon.h"
#include "sound/sound.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

namespace {

// Wakes the wait at least this often, so the clock is looked at.
constexpr uint32_t kMaxSleepMs = 1000;
// How long the first picture waits for the window to be shown (a window manager maps it).
constexpr int kMapWaitMs = 2000;

// The events of the face's own window, and of a handed one (whose input is its owner's).
constexpr long kOwnEvents = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | FocusChangeMask;
constexpr long kHandedEvents = ExposureMask;

std::optional<uint8_t> ButtonOfX(unsigned button) {
    switch (button) {
        case Button1:
            return 0;
        case Button3:
            return 1;
        case Button2:
            return 2;
        default:
            return std::nullopt;  // the wheel and side buttons: the old mouse had none
    }
}

}  // namespace

XLiveBackend::XLiveBackend(const HostOptions& opts, std::ostream& err)
    : err_(err),
      // The sound goes to ALSA (or to the file ZANDREL_SOUND_FILE names); libasound is
      // loaded at the first sound only.
      sound_(std::make_unique<LiveAudio>(
          err, ChooseSoundOpener(opts, [&] { return AlsaSoundOpener(opts.soundDevice); }))) {}

std::unique_ptr<XLiveBackend> XLiveBackend::Open(const HostOptions& opts, int width, int height,
                                                 bool readDesktop, std::ostream& err,
                                                 std::string* why) {
    // Characters come from the user's layout through the locale's input method.
    std::setlocale(LC_CTYPE, "");
    // An X error (a handed window the daemon has already destroyed) fails the request; it
    // does not end the program before the daemon's SIGTERM ends the run.
    QuietXErrors();
    std::unique_ptr<XLiveBackend> b(new XLiveBackend(opts, err));
    const char* name = XDisplayName(nullptr);
    b->dpy_ = XOpenDisplay(nullptr);
    if (!b->dpy_) {
        if (why)
            *why = std::string("the display ") + (name && *name ? name : "(none)") +
                   " could not be opened (no X server there took the connection)";
        return nullptr;
    }
    Display* dpy = b->dpy_;
    Visual* visual = nullptr;
    int depth = 0;
    if (opts.hostWindow) {
        // A daemon's window: the screen is its size, down to the smallest screen.
        HandedWindowFacts facts;
        std::string lookWhy;
        if (!LookUpHandedWindow(dpy, opts.hostWindow, kHandedEvents, &facts, &lookWhy)) {
            if (why) *why = lookWhy;
            return nullptr;
        }
        b->handed_ = true;
        b->window_ = facts.id;
        visual = static_cast<Visual*>(facts.visual);
        depth = facts.depth;
        b->width_ = std::clamp(facts.width, kMinHandedWidth, kMaxScreenSide);
        b->height_ = std::clamp(facts.height, kMinHandedHeight, kMaxScreenSide);
        // XScreenSaver's helper paints the desktop the saver starts over meanwhile; the
        // screen takes it just before the first picture (Attach).
        if (readDesktop)
            b->helperPicture_ = std::async(std::launch::async, PictureFromHelper, facts.id,
                                           kHelperTimeoutMs, [] { return SignalWatch::Came(); });
        b->presenter_ =
            std::make_unique<XPresenter>(dpy, b->window_, visual, depth, b->width_, b->height_);
        b->presenter_->Resize(facts.width, facts.height);
    } else {
        // Whether a window manager is there to make a window full screen. What the screen
        // shows under the window is read at Attach, straight onto the emulated screen, before
        // the window is mapped over it.
        const int dw = DisplayWidth(dpy, DefaultScreen(dpy));
        const int dh = DisplayHeight(dpy, DefaultScreen(dpy));
        XWindowAsk ask;
        ask.fullscreen = opts.fullscreen;
        ask.windowManager = WindowManagerRunning(dpy);
        ask.events = kOwnEvents;
        if (opts.fullscreen && dw > 0 && dh > 0) {
            ask.width = dw;
            ask.height = dh;
            if (width <= 0 || height <= 0) {
                width = std::clamp(dw, kMinScreenSide, kMaxScreenSide);
                height = std::clamp(dh, kMinScreenSide, kMaxScreenSide);
            }
        } else {
            if (width <= 0 || height <= 0) width = 640, height = 480;
            ask.width = width;
            ask.height = height;
        }
        b->width_ = width;
        b->height_ = height;
        b->fullscreen_ = opts.fullscreen;
        b->readDesktop_ = readDesktop;
        // The part of the desktop the window covers: centred, as it is opened.
        b->partWidth_ = std::min(ask.width, dw);
        b->partHeight_ = std::min(ask.height, dh);
        b->partX_ = (dw - b->partWidth_) / 2;
        b->partY_ = (dh - b->partHeight_) / 2;
        std::string makeWhy;
        b->own_ = XOwnWindow::Create(dpy, ask, &makeWhy);
        if (!b->own_) {
            if (why) *why = makeWhy;
            return nullptr;
        }
        b->window_ = b->own_->Id();
        b->keyboard_ = std::make_unique<XKeyboard>(dpy, b->window_);
        if (b->keyboard_->EventMask())
            XSelectInput(dpy, b->window_, kOwnEvents | b->keyboard_->EventMask());
        b->pointer_ = std::make_unique<XPointerLook>(dpy, b->window_);
        b->grab_ = std::make_unique<XGrab>(dpy, b->window_);
        b->presenter_ = std::make_unique<XPresenter>(dpy, b->window_, b->own_->VisualOf(),
                                                     b->own_->Depth(), b->width_, b->height_);
        b->presenter_->Resize(ask.width, ask.height);
    }
    b->signals_ = std::make_unique<SignalWatch>();
    b->wait_ = std::make_unique<XConnectionWait>(dpy, b->signals_->WakeFd());
    return b;
}

XLiveBackend::~XLiveBackend() {
    wait_.reset();
    signals_.reset();
    if (sys_) sys_->sound().SetSink(nullptr);
    sound_.reset();
    grab_.reset();
    keyboard_.reset();
    pointer_.reset();
    presenter_.reset();
    own_.reset();
    if (dpy_) XCloseDisplay(dpy_);
}

void XLiveBackend::WaitForFirstExpose() {
    // Until the server (or the window manager) has shown the window, a picture put into it
    // is lost: the first one waits for its first expose. A handed window is already shown.
    if (!own_) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMapWaitMs);
    XEvent ev;
    for (;;) {
        if (XCheckTypedWindowEvent(dpy_, window_, Expose, &ev)) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return;
        pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) > 0) XEventsQueued(dpy_, QueuedAfterReading);
    }
}

void XLiveBackend::Attach(System& sys) {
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
    if (readDesktop_) {
        // The real desktop, before the window covers it: the part under the window at the
        // screen's top left, read straight onto it; the rest (if the screen is larger) in the
        // desktop colour.
        const int sw = screen.Width(), sh = screen.Height();
        std::string why;
        bool read = false;
        screen.Paint([&](uint32_t* px) {
            std::fill(px, px + static_cast<size_t>(sw) * sh, kDesktopColour);
            read = ReadRootPart(dpy_, partX_, partY_, std::min(sw, partWidth_),
                                std::min(sh, partHeight_), px, static_cast<size_t>(sw), &why);
        });
        if (read) {
            KeepScreenAsDesktop(sys);
        } else {
            err_ << "zandrel: the screen could not be read (" << why
                 << "); the saver starts over a drawn desktop\n";
            PrepareDesktop(sys, err_);
        }
    }
    dirtyWatch_ = screen.WatchDirty();
    if (own_) {
        std::vector<uint32_t> icon;
        int iw = 0, ih = 0;
        if (ProgramIconPixels(sys, icon, iw, ih)) own_->SetIcon(icon, iw, ih);
    }
    // The first frame: the desktop the saver starts over, shown before the module starts, as
    // soon as the window is up. The sound device is opened only with the first sound, after it.
    if (own_) own_->Map();
    WaitForFirstExpose();
    presenter_->Invalidate();
    presenter_->Present(screen, RECT{});

    // The saver measures movement from where the pointer is when it starts: the emulated
    // pointer starts where the real one is, when that is over the window.
    if (own_) {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XWindowAttributes attrs{};
        if (XQueryPointer(dpy_, window_, &root, &child, &rx, &ry, &wx, &wy, &mask) &&
            XGetWindowAttributes(dpy_, window_, &attrs) && wx >= 0 && wy >= 0 && wx < attrs.width &&
            wy < attrs.height) {
            int sx = 0, sy = 0;
            presenter_->ToScreen(wx, wy, &sx, &sy);
            SetCursorPos(static_cast<SHORT>(sx), static_cast<SHORT>(sy));
        }
    }
    start_ = std::chrono::steady_clock::now() - std::chrono::milliseconds(sys.Now());
    // The sound device follows the sound player: open while a sound plays, and opened only
    // then (never, with the module's sound off).
    sys.sound().SetSink([this](const SoundPlayer::Segment* playing) {
        if (playing)
            sound_->Play(*playing, RealNow());
        else
            sound_->Stop();
    });
}

uint32_t XLiveBackend::RealNow() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, UINT32_MAX - 1));
}

void XLiveBackend::Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) {
    for (;;) {
        if (SignalWatch::Came()) {
            sys.trace().Line("stopped: ended by a signal");
            throw ForcedStop{0};
        }
        const uint32_t now = std::max(sys.Now(), RealNow());
        sys.SetNow(now);
        // The connection is read once a wake-up, and only when something came on it.
        if (readDue_) ReadEvents(sys, out);
        readDue_ = false;
        sound_->Poll(now);
        if (!out.empty() || now >= untilMs) return;
        // Sleep until the next timer falls due or an event (or a signal) comes.
        const uint32_t sleep = std::min(untilMs - now, kMaxSleepMs);
        readDue_ = wait_->Sleep(static_cast<int>(sleep)) == XConnectionWait::Woke::Events;
    }
}

void XLiveBackend::FlushMotion(std::vector<InputEvent>& out) {
    if (!motion_) return;
    out.push_back(*motion_);
    motion_.reset();
}

void XLiveBackend::ReadEvents(System& sys, std::vector<InputEvent>& out) {
    // What the server has sent, read once; then the events already in Xlib's queue.
    XEventsQueued(dpy_, QueuedAfterReading);
    while (XEventsQueued(dpy_, QueuedAlready) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        const bool filtered = XFilterEvent(&ev, None) == True;
        if (ev.type == KeyPress || ev.type == KeyRelease) {
            if (ev.xkey.window != window_ || !keyboard_) continue;
            FlushMotion(out);
            keyboard_->Key(ev.xkey, filtered, out);
            continue;
        }
        if (filtered) continue;
        Handle(sys, ev, out);
    }
    if (keyboard_) keyboard_->Flush(out);
    FlushMotion(out);
    if (redrawDue_) {
        redrawDue_ = false;
        presenter_->Invalidate();
        presenter_->Present(sys.gdi().Screen(), RECT{});
    }
}

void XLiveBackend::Handle(System& sys, XEvent& ev, std::vector<InputEvent>& out) {
    if (ev.xany.window != window_) return;
    InputEvent in;
    int sx = 0, sy = 0;
    switch (ev.type) {
        case ClientMessage:
            if (own_ && own_->IsCloseMessage(ev.xclient)) {
                // A person who closes the window wants it gone now, password or not.
                sys.trace().Line("stopped: the window was closed");
                throw ForcedStop{0};
            }
            return;
        case DestroyNotify:
            if (handed_ && ev.xdestroywindow.window == window_) {
                // Its owner closed it (the settings tool, or its preview moved to another saver).
                sys.trace().Line("stopped: the window was destroyed");
                throw ForcedStop{0};
            }
            return;
        case Expose:
            if (ev.xexpose.count == 0) redrawDue_ = true;
            return;
        case ConfigureNotify:
            presenter_->Resize(ev.xconfigure.width, ev.xconfigure.height);
            redrawDue_ = true;
            return;
        case FocusIn:
        case FocusOut:
            if (keyboard_) keyboard_->Focus(ev.type == FocusIn);
            return;
        case MotionNotify:
        case EnterNotify:
            // Only the last position of a wake-up counts. The pointer coming over the window
            // (the window mapped under it, among others) is a movement to where it is.
            in.type = InputEvent::Type::MouseMove;
            if (ev.type == MotionNotify)
                presenter_->ToScreen(ev.xmotion.x, ev.xmotion.y, &sx, &sy);
            else
                presenter_->ToScreen(ev.xcrossing.x, ev.xcrossing.y, &sx, &sy);
            in.x = static_cast<int16_t>(sx);
            in.y = static_cast<int16_t>(sy);
            SetModifiers(in, keyboard_
                                 ? keyboard_->Mods(ev.type == MotionNotify ? ev.xmotion.state
                                                                           : ev.xcrossing.state)
                                 : KeyMods{});
            motion_ = in;
            return;
        case ButtonPress:
        case ButtonRelease: {
            auto button = ButtonOfX(ev.xbutton.button);
            if (!button) return;
            if (keyboard_) keyboard_->Flush(out);
            FlushMotion(out);
            in.type =
                ev.type == ButtonPress ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
            in.button = *button;
            presenter_->ToScreen(ev.xbutton.x, ev.xbutton.y, &sx, &sy);
            in.x = static_cast<int16_t>(sx);
            in.y = static_cast<int16_t>(sy);
            SetModifiers(in, keyboard_ ? keyboard_->Mods(ev.xbutton.state) : KeyMods{});
            out.push_back(in);
            return;
        }
        default:
            return;
    }
}

void XLiveBackend::Present(System& sys) {
    Framebuffer& screen = sys.gdi().Screen();
    presenter_->Present(screen, screen.TakeDirtyRect(dirtyWatch_));
    if (pointer_) {
        const int shown = sys.user().CurrentCursor() ? 1 : 0;
        if (shown != cursorShown_) {
            pointer_->Show(shown != 0);
            cursorShown_ = shown;
            XFlush(dpy_);
        }
    }
    // Full screen, keys and pointer are the saver's alone while it runs: a password typed
    // at its prompt reaches nothing else.
    if (fullscreen_ && grab_) {
        if (saverWindow_.Shown(sys)) {
            if (!grab_->Held()) grab_->Hold();
        } else {
            grab_->Release();
        }
    }
}

int XLiveBackend::Finish(System&, int exitCode) {
    if (grab_) grab_->Release();
    sound_->Stop();
    return exitCode;
}

int XLiveBackend::EndSignal() const { return SignalWatch::Which() == SIGTERM ? SIGTERM : 0; }

std::optional<OpenedFace> OpenXLiveFace(FaceArgs& args, std::string* why) {
    const HostOptions& o = args.options;
    const bool desktopSize = o.fullscreen && !o.screenGiven;
    // The real desktop (in a handed window, the one XScreenSaver's helper gives), unless a
    // picture is named.
    const bool readDesktop = args.config.desktopPng.empty();
    auto live =
        XLiveBackend::Open(o, desktopSize ? 0 : args.config.screenWidth,
                           desktopSize ? 0 : args.config.screenHeight, readDesktop, args.err, why);
    if (!live) return std::nullopt;
    args.config.screenWidth = live->ScreenWidth();
    args.config.screenHeight = live->ScreenHeight();
    XLiveBackend* raw = live.get();
    OpenedFace face{std::move(live), [raw](System& sys) { raw->Attach(sys); }, std::nullopt};
    face.givesDesktop = raw->GivesDesktop();
    // A person ends a live run; the watchdog presses Escape only when seconds were given.
    if (o.secondsGiven) face.escapeAtMs = o.seconds * 1000;
    return face;
}

}  // namespace zp

// What the program looks up in the module (faces.cpp).
extern "C" __attribute__((visibility("default"))) zp::FaceOpener zandrel_live_face_opener() {
    return &zp::OpenXLiveFace;
}
