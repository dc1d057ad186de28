// live_xpresent.h — the emulated screen into an X window, with Xlib alone: only the rectangle
// that changed is sent. Where the window is the screen's size, straight from the framebuffer
// (an image header over its own pixels; the whole screen, as for the first picture, through
// shared memory in bands where the server has MIT-SHM); where it is not, scaled as
// live_place.h places it, a band of window rows at a time through one small image of our own.
// No second copy of the screen is ever made. The bars around a scaled screen are the window's
// black background, which the server paints itself.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "host/live_place.h"
#include "win16.h"

namespace zp {

class Framebuffer;

class XPresenter {
public:
    // The window (of the given visual and depth) and the screen's size.
    XPresenter(Display* dpy, Window window, Visual* visual, int depth, int screenWidth,
               int screenHeight);
    ~XPresenter();
    XPresenter(const XPresenter&) = delete;
    XPresenter& operator=(const XPresenter&) = delete;

    // The window's size now (from its ConfigureNotify); a change redraws the whole window.
    void Resize(int windowWidth, int windowHeight);
    // The next Present redraws the whole window (after an expose).
    void Invalidate() { whole_ = true; }
    // Sends the part of fb inside dirty (screen pixels; empty: nothing changed) to the window,
    // or all of it when the window was invalidated. Flushes what it sent.
    void Present(const Framebuffer& fb, const RECT& dirty);
    // A window position in screen pixels, clamped to the screen.
    void ToScreen(int wx, int wy, int* sx, int* sy) const;

private:
    // The screen's rectangle l,t..r,b (screen pixels) as it is at one to one.
    void PutDirect(const Framebuffer& fb, int l, int t, int r, int b);
    // Window pixels l,t..r,b of the placement, each its nearest screen pixel.
    void PutScaled(const Framebuffer& fb, int l, int t, int r, int b);
    // One pixel of the window's visual for a 0x00RRGGBB word.
    unsigned long PixelOf(uint32_t rgb) const;

    Display* dpy_;
    Window window_;
    Visual* visual_;
    int depth_;
    int sw_, sh_;
    int ww_, wh_;
    Placement place_;
    bool whole_ = true;
    GC gc_ = nullptr;
    // The framebuffer's 0x00RRGGBB words are this visual's pixels as they are.
    bool plainPixels_ = false;
    XImage* direct_ = nullptr;    // a header over the framebuffer's pixels (plain pixels only)
    std::vector<uint32_t> band_;  // the scaled rows of one put
};

}  // namespace zp
