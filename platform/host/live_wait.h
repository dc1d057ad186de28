// live_wait.h — a live face's sleep between ticks on X11: on the X connection of its window
// and on one more descriptor (the one a signal writes to), so that a wake-up with no event on
// the connection reads nothing from it.
//
// SDL's own wait looks at the connection many times a wake-up (each look a read that finds
// nothing); here the connection is read once a wake-up (by one SDL_PumpEvents in the SDL
// face, by the Xlib face's own reading), and only when the server has sent something or Xlib
// holds events read meanwhile.
#pragma once

struct _XDisplay;

namespace zp {

class XConnectionWait {
public:
    // Sleeps on dpy's connection and on wakeFd (none when -1).
    XConnectionWait(_XDisplay* dpy, int wakeFd) : dpy_(dpy), wakeFd_(wakeFd) {}

    enum class Woke { Timeout, Events, Wake };
    // Events when events wait to be read (already in Xlib's queue, or on the connection);
    // else sleeps up to ms milliseconds for either descriptor. Wake: the wake descriptor was
    // written to (what was written is read, so that the next sleep sleeps).
    Woke Sleep(int ms);

private:
    _XDisplay* dpy_;
    int wakeFd_;
};

}  // namespace zp
