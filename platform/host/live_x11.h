// live_x11.h — what the live face asks of the X display itself, besides SDL: the picture the
// screen shows (the root window's image), whether a window manager runs, and the window a
// screen-saver daemon handed over (whether it exists, its size, and whether it still does).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace zp {

// The smallest screen a handed window gets; a smaller window shows it scaled down.
inline constexpr int kMinHandedWidth = 160, kMinHandedHeight = 120;

struct X11Screen {
    bool opened = false;          // the display named by DISPLAY could be opened
    bool windowManager = false;   // a window manager announces itself on the root window
    std::vector<uint32_t> image;  // 0x00RRGGBB, row-major; empty when not read or not readable
    int width = 0, height = 0;    // the root window's size
    // The part of the root window the image holds: imageWidth×imageHeight at imageX, imageY.
    int imageX = 0, imageY = 0, imageWidth = 0, imageHeight = 0;
    std::string why;  // when the image was asked for and is empty: what went wrong
};

// Makes an X protocol error a failed request instead of the end of the program, for every
// connection of the process (SDL's own handler passes on the errors it does not know).
// Call before any other thread uses Xlib.
void QuietXErrors();

// Opens the display, looks at its root window and, with wantImage, reads the root window's
// image (through shared memory where the server allows): the whole of it, or with a part's
// size given only what a window of that size centred on the screen covers. Never throws;
// may run on a thread of its own, on its own connection. Call QuietXErrors first.
X11Screen ReadX11Screen(bool wantImage, int partWidth = 0, int partHeight = 0);
// Reads the w×h part of the root window's image at x0, y0 into out (0x00RRGGBB, rows
// `stride` pixels apart), a band at a time through one small shared memory segment where the
// server allows, else through the socket: no copy of the part is held besides out. False with
// *why when the server refuses, or the screen is not a true-colour one.
bool ReadRootPart(_XDisplay* dpy, int x0, int y0, int w, int h, uint32_t* out, size_t stride,
                  std::string* why);
// Whether a window manager announces itself on the root window.
bool WindowManagerRunning(_XDisplay* dpy);
// The same on a connection already open (opened is then true).
X11Screen ReadX11Screen(_XDisplay* dpy, bool wantImage, int partWidth = 0, int partHeight = 0);

// What the handed window is, as looked up on a connection: its id (kRootWindow: the root
// window's), size, visual and depth.
struct HandedWindowFacts {
    unsigned long id = 0;
    int width = 0, height = 0;
    void* visual = nullptr;  // the window's Visual
    int depth = 0;
};
// Looks the window up on dpy, watching it first (StructureNotifyMask, and the masks given
// besides) so that its destruction is seen from then on; false with *why (one line naming the
// window and the display) when no such window is there.
bool LookUpHandedWindow(_XDisplay* dpy, uint64_t id, long masks, HandedWindowFacts* out,
                        std::string* why);

// The window a daemon or its settings tool handed over, looked at on a connection of its own.
class HandedWindow {
public:
    // Opens the display and looks the window up: its size, and (kRootWindow) the root
    // window's id. !Found() with Why() when the display cannot be opened or no such window is
    // there. From then on the window's destruction is watched for.
    explicit HandedWindow(uint64_t id);
    ~HandedWindow();
    HandedWindow(const HandedWindow&) = delete;
    HandedWindow& operator=(const HandedWindow&) = delete;

    bool Found() const { return found_; }
    const std::string& Why() const { return why_; }
    uint64_t Id() const { return id_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // False once the window has been destroyed (the settings tool closed, or its preview
    // switched to another saver). Reads only what the server has already sent: no round trip.
    bool StillThere();

private:
    _XDisplay* dpy_ = nullptr;
    uint64_t id_ = 0;
    bool found_ = false, gone_ = false;
    int width_ = 0, height_ = 0;
    std::string why_;
};

}  // namespace zp
