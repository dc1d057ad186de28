// live_present.h — putting the emulated screen into an SDL window: only the rectangle that
// changed is sent. On X11, where the window is the screen's size, straight from the
// framebuffer (XPutImage), with no second copy of the screen; otherwise through the window's
// own surface, at a whole-number scale where the window is large enough (centred, with
// black bars), scaled down to fit where it is smaller than the screen. No renderer.
#pragma once

#include <cstdint>

#include "host/live_place.h"
#include "win16.h"

struct SDL_Window;
struct SDL_Surface;
struct _XDisplay;
struct _XGC;
struct _XImage;

namespace zp {

class Framebuffer;

class LivePresenter {
public:
    LivePresenter(SDL_Window* window, int screenWidth, int screenHeight);
    ~LivePresenter();
    LivePresenter(const LivePresenter&) = delete;
    LivePresenter& operator=(const LivePresenter&) = delete;

    // The next Present redraws the whole window (after an expose or a resize).
    void Invalidate() { whole_ = true; }
    // Sends the part of fb inside dirty (screen pixels; empty: nothing changed) to the window,
    // or all of it when the window was invalidated or its surface changed. False when the
    // window has no surface (SDL's error then says why).
    bool Present(const Framebuffer& fb, const RECT& dirty);
    // A window position in screen pixels, clamped to the screen.
    void ToScreen(int wx, int wy, int* sx, int* sy) const;

private:
    void Blit(const Framebuffer& fb, SDL_Surface* s, int l, int t, int r, int b);
    // The X11 path: true when it presented (the window is the screen's size on X11).
    bool PresentDirect(const Framebuffer& fb, const RECT& dirty);

    SDL_Window* window_;
    int sw_, sh_;
    Placement place_;
    SDL_Surface* surface_ = nullptr;  // the surface the window had at the last Present
    int surfaceW_ = 0, surfaceH_ = 0;
    bool whole_ = true;

    // The X11 path: the window's connection and drawable, and an image header over the
    // framebuffer's own pixels.
    bool directTried_ = false;
    bool direct_ = false;  // the last present went the X11 way
    _XDisplay* dpy_ = nullptr;
    unsigned long xwindow_ = 0;
    _XGC* gc_ = nullptr;
    void* visual_ = nullptr;  // the window's visual and depth
    int depth_ = 0;
    _XImage* image_ = nullptr;
};

}  // namespace zp
