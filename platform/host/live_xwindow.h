// live_xwindow.h — the Xlib face's own window: 640x480 by default (resizable, centred), or
// the whole desktop, titled "Zandrel" with the program's icon (_NET_WM_ICON), closed through
// the window manager's close button (WM_DELETE_WINDOW); and what it does to the pointer and
// keyboard: an invisible pointer while the module's cursor is none, and grabs in full screen.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zp {

struct XWindowAsk {
    int width = 640, height = 480;  // the window's size
    bool fullscreen = false;        // it covers the desktop (width, height: the desktop's)
    // With a window manager a full-screen window asks it for _NET_WM_STATE_FULLSCREEN;
    // without one nobody would make it full screen, so it is an override-redirect window at
    // the desktop's size, which covers it just the same.
    bool windowManager = false;
    long events = 0;  // the events the face selects on it
};

class XOwnWindow {
public:
    // Makes the window (unmapped); nullptr with *why when the server refuses it.
    static std::unique_ptr<XOwnWindow> Create(Display* dpy, const XWindowAsk& ask,
                                              std::string* why);
    ~XOwnWindow();
    XOwnWindow(const XOwnWindow&) = delete;
    XOwnWindow& operator=(const XOwnWindow&) = delete;

    Window Id() const { return window_; }
    // Shows the window (a window manager maps it in its own time).
    void Map();
    Visual* VisualOf() const { return visual_; }
    int Depth() const { return depth_; }
    bool OverrideRedirect() const { return override_; }
    // The program's icon (0xAARRGGBB pixels) for the window manager and task bars.
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height);
    // True for the window manager's message that the window's close button was pressed.
    bool IsCloseMessage(const XClientMessageEvent& ev) const;

private:
    XOwnWindow(Display* dpy) : dpy_(dpy) {}
    Display* dpy_;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool override_ = false;
    Atom protocols_ = 0, deleteWindow_ = 0;
};

// The pointer over a window: the system's arrow, or none (an invisible cursor).
class XPointerLook {
public:
    XPointerLook(Display* dpy, Window window) : dpy_(dpy), window_(window) {}
    ~XPointerLook();
    XPointerLook(const XPointerLook&) = delete;
    XPointerLook& operator=(const XPointerLook&) = delete;
    void Show(bool shown);

private:
    Display* dpy_;
    Window window_;
    Cursor invisible_ = 0, arrow_ = 0;
};

// Keyboard and pointer held by a window (full screen, while the saver's window is up), so
// that keys typed reach it and nothing else. A grab refused (another client holds one, or the
// window is not yet viewable) is tried again at the next Hold.
class XGrab {
public:
    XGrab(Display* dpy, Window window) : dpy_(dpy), window_(window) {}
    ~XGrab() { Release(); }
    XGrab(const XGrab&) = delete;
    XGrab& operator=(const XGrab&) = delete;
    // Grabs what is not held yet (and gives the window the keyboard's focus first).
    void Hold();
    void Release();
    bool Held() const { return keyboard_ && pointer_; }

private:
    Display* dpy_;
    Window window_;
    bool keyboard_ = false, pointer_ = false;
};

}  // namespace zp
