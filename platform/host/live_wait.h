// live_wait.h — the live face's sleep between ticks on X11: on the X connection under SDL's
// window and on one more descriptor (the one a signal writes to), so that a wake-up with no
// event on the connection reads nothing from it.
//
// SDL's own wait looks at the connection many times a wake-up (each look a read that finds
// nothing); here the connection is read once, by one SDL_PumpEvents, and only when the
// server has sent something or Xlib holds events read meanwhile.
#pragma once

#include <memory>

struct SDL_Window;
struct _XDisplay;

namespace zp {

class XConnectionWait {
public:
    // nullptr when the window is not on X11.
    static std::unique_ptr<XConnectionWait> For(SDL_Window* window, int wakeFd);

    enum class Woke { Timeout, Events, Wake };
    // Events when events wait to be read (already in Xlib's queue, or on the connection);
    // else sleeps up to ms milliseconds for either descriptor. Wake: the wake descriptor was
    // written to (what was written is read, so that the next sleep sleeps).
    Woke Sleep(int ms);

private:
    XConnectionWait(_XDisplay* dpy, int wakeFd) : dpy_(dpy), wakeFd_(wakeFd) {}
    _XDisplay* dpy_;
    int wakeFd_;
};

}  // namespace zp
