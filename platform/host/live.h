// live.h — the live face: a real window (SDL2) showing the framebuffer, real mouse and
// keyboard input, the real clock and a real audio device.
//
// Its window is one of three: a window of its own (640x480 by default, resizable), the whole
// desktop (ZANDREL_FULLSCREEN=1), or a window another program made and handed over in
// XSCREENSAVER_WINDOW, as a screen-saver daemon does. The screen is drawn into the window's
// own surface, only the part that changed since the last present (live_present.h), and the
// wait sleeps until the next timer or event, so a saver that moves a little costs little.
//
// The screen size must be known before the System is built, so the face is opened first
// (OpenLiveFace, through faces.h), the System is built with its screen size, and then the
// face joins it (Attach).
#pragma once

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
#include "host/live_present.h"
#include "host/live_x11.h"
#include "host/saver_window.h"

struct SDL_Window;

namespace zp {

class LiveAudio;
class SignalWatch;
class XConnectionWait;

class LiveBackend : public Backend {
public:
    // Starts SDL's video and opens the window titled "Zandrel" (see the file comment):
    // width×height pixels, or with opts.fullscreen the whole desktop (the screen is then the
    // desktop's size when width and height are 0, else width×height scaled to fit), or the
    // window opts.hostWindow names (the screen is then that window's size; kRootWindow: the
    // root window). When the desktop is to be the real one (readDesktop), it reads what the
    // screen shows before its own window covers it, or, in a handed window, starts
    // XScreenSaver's helper painting it. nullptr with *why when there is no display, or no
    // window (a handed id that names none). err gets the problems met later (no sound
    // device) and the one line saying the real desktop could not be had.
    static std::unique_ptr<LiveBackend> Open(const HostOptions& opts, int width, int height,
                                             bool readDesktop, std::ostream& err, std::string* why);
    ~LiveBackend() override;
    LiveBackend(const LiveBackend&) = delete;
    LiveBackend& operator=(const LiveBackend&) = delete;

    // The screen size the System must be built with.
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    // True when Attach puts the desktop on the screen: the screen's image was read, or
    // XScreenSaver's helper paints one (Attach draws the default where it gives none).
    bool GivesDesktop() const { return !desktop_.empty() || helperPicture_.valid(); }

    // Joins the system before the module runs: puts the real desktop on the screen (when it
    // was read; in a handed window the helper's picture, waited for here, else the drawn
    // desktop), gives the window the program's icon, puts the emulated pointer where the
    // real one is over the window, and starts the clock at sys.Now().
    void Attach(System& sys);

    // Waits on the real clock until untilMs or until input comes (window events are
    // handled meanwhile); the clock is then the real time. Throws ForcedStop{0} when the
    // window is closed, a handed window destroyed, or when SIGTERM or SIGINT came (a daemon
    // ending its hack).
    void Wait(System& sys, uint32_t untilMs, std::vector<InputEvent>& out) override;
    // Shows what changed on the screen since the last present, hides the pointer while the
    // module's cursor is none, and in full screen holds keyboard and pointer while the
    // saver's window is up. (The sound device follows the sound player from Attach on: open
    // while a sound plays, see live_audio.h.)
    void Present(System& sys) override;
    // Lets go of keyboard and pointer and closes the sound device.
    int Finish(System& sys, int exitCode) override;
    // SIGTERM when it ended the run (SIGINT, Ctrl+C in a terminal, ends it with exit code 0).
    int EndSignal() const override;

private:
    explicit LiveBackend(std::ostream& err);
    uint32_t RealNow() const;
    void Translate(System& sys, const void* sdlEvent, std::vector<InputEvent>& out);
    void Grab(bool on);

    std::ostream& err_;
    int width_ = 0, height_ = 0;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<HandedWindow> handed_;  // the window is another program's, watched
    bool fullscreen_ = false;               // the window covers the desktop
    bool videoUp_ = false;
    std::unique_ptr<LivePresenter> presenter_;
    System* sys_ = nullptr;
    uint64_t startTicks_ = 0;
    int dirtyWatch_ = -1;   // our watch on the screen's changed areas
    int cursorShown_ = -1;  // the system pointer: -1 unknown, 0 hidden, 1 shown
    bool grabbed_ = false;
    SaverWindowWatch saverWindow_;
    std::unique_ptr<SignalWatch> signals_;  // SIGTERM and SIGINT end the run

    // The part of the screen's image the window covers, read at Open, to start the saver over
    // (0x00RRGGBB; the whole screen's for a window over all of it).
    std::vector<uint32_t> desktop_;
    int desktopWidth_ = 0, desktopHeight_ = 0;
    // In a handed window: the picture XScreenSaver's helper is painting meanwhile.
    std::future<HelperPicture> helperPicture_;

    std::unique_ptr<LiveAudio> audio_;
    // On X11 the wait sleeps on the connection (nullptr elsewhere); pumpDue_: something came
    // on it, to be read at the next look.
    std::unique_ptr<XConnectionWait> xwait_;
    bool pumpDue_ = true;
};

// The live face's opener (faces.h): the window, the screen size it sets in args.config, and
// the real desktop when ZANDREL_DESKTOP names no picture and no window was handed.
std::optional<OpenedFace> OpenLiveFace(FaceArgs& args, std::string* why);

}  // namespace zp
