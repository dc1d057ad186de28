// live_xface.h — the live face on X11 with Xlib alone (and MIT-SHM): a real window showing
// the framebuffer, real mouse and keyboard input through the locale's input method, the real
// clock and the sound device. No SDL is loaded into such a run.
//
// Its window is one of three, as the SDL face's (live.h): a window of its own (640x480 by
// default, resizable), the whole desktop (ZANDREL_FULLSCREEN=1), or a window another program
// made and handed over (XSCREENSAVER_WINDOW, --window-id, -root), as a screen-saver daemon
// does. Only the part of the screen that changed since the last present is sent, and the wait
// sleeps on the connection and the signal pipe until the next timer or event; the connection
// is read once a wake-up.
//
// The screen size must be known before the System is built, so the face is opened first
// (OpenXLiveFace, through faces.h), the System is built with its screen size, and then the
// face joins it (Attach).
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/backend.h"
#include "host/faces.h"
#include "host/host_options.h"
#include "host/live_getimage.h"
#include "host/saver_window.h"

namespace zp {

class LiveAudio;
class SignalWatch;
class XConnectionWait;
class XGrab;
class XKeyboard;
class XOwnWindow;
class XPointerLook;
class XPresenter;

class XLiveBackend : public Backend {
public:
    // Opens the display and the window (see the file comment): width×height pixels, or with
    // opts.fullscreen the whole desktop (the screen is then the desktop's size when width and
    // height are 0, else width×height scaled to fit), or the window opts.hostWindow names
    // (the screen is then its size, at least kMinHandedWidth×kMinHandedHeight). When the
    // desktop is to be the real one (readDesktop), Attach reads the part of the screen its
    // window will cover before mapping it; in a handed window, XScreenSaver's helper starts
    // painting it here. nullptr with *why when the display cannot be opened, or a handed id names
    // no window. err gets the problems met later (no sound device) and the one line saying
    // the real desktop could not be had.
    static std::unique_ptr<XLiveBackend> Open(const HostOptions& opts, int width, int height,
                                              bool readDesktop, std::ostream& err,
                                              std::string* why);
    ~XLiveBackend() override;
    XLiveBackend(const XLiveBackend&) = delete;
    XLiveBackend& operator=(const XLiveBackend&) = delete;

    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    bool GivesDesktop() const { return readDesktop_ || helperPicture_.valid(); }

    // Joins the system before the module runs: puts the real desktop on the screen, gives
    // the window the program's icon, maps it, shows the first picture as soon as it is up,
    // puts the emulated pointer where the real one is over the window, and starts the clock.
    void Attach(System& sys);
    // Waits on the real clock until untilMs or until input comes; the clock is then the real
    // time. Throws ForcedStop{0} when the window is closed, a handed window destroyed, or when
    // SIGTERM or SIGINT came.
    void Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) override;
    // Shows what changed since the last present, hides the pointer while the module's cursor
    // is none, and in full screen holds keyboard and pointer while the saver's window is up.
    void Present(System& sys) override;
    // Lets go of keyboard and pointer and closes the sound device.
    int Finish(System& sys, int exitCode) override;
    int EndSignal() const override;

private:
    XLiveBackend(const HostOptions& opts, std::ostream& err);
    uint32_t RealNow() const;
    // Reads what has come on the connection (no more), as input and redraws.
    void ReadEvents(System& sys, std::vector<InputEvent>& out);
    void Handle(System& sys, XEvent& ev, std::vector<InputEvent>& out);
    // The pointer's last position, when a movement is waiting to be given.
    void FlushMotion(std::vector<InputEvent>& out);
    void WaitForFirstExpose();

    std::ostream& err_;
    Display* dpy_ = nullptr;
    Window window_ = 0;
    std::unique_ptr<XOwnWindow> own_;  // null in a handed window
    bool handed_ = false, fullscreen_ = false;
    int width_ = 0, height_ = 0;
    std::unique_ptr<XPresenter> presenter_;
    std::unique_ptr<XKeyboard> keyboard_;  // own window only: a daemon owns a handed one's input
    std::unique_ptr<XPointerLook> pointer_;
    std::unique_ptr<XGrab> grab_;
    std::unique_ptr<SignalWatch> signals_;
    std::unique_ptr<XConnectionWait> wait_;
    bool readDue_ = true;  // something came on the connection, to be read at the next look
    bool redrawDue_ = false;
    std::optional<InputEvent> motion_;  // the last pointer position of this wake-up
    System* sys_ = nullptr;
    std::chrono::steady_clock::time_point start_;
    int dirtyWatch_ = -1;
    int cursorShown_ = -1;
    SaverWindowWatch saverWindow_;

    // The real desktop is read at Attach: the part of the root window the window covers.
    bool readDesktop_ = false;
    int partX_ = 0, partY_ = 0, partWidth_ = 0, partHeight_ = 0;
    std::future<HelperPicture> helperPicture_;

    std::unique_ptr<LiveAudio> sound_;
};

// The Xlib face's opener (faces.h).
std::optional<OpenedFace> OpenXLiveFace(FaceArgs& args, std::string* why);

}  // namespace zp
