// xlib_peer.cpp — the live bench's peer: a plain Xlib program doing the saver's visible work,
// so that what the saver costs on a display is shown beside what that work costs at least.
//
//   zandrel_xlib_peer [--floor] [--window WxH] [--colour RRGGBB]
//
// It opens a window (the whole screen, or WxH centred), puts one picture of the window's size
// in the given colour as its first frame, then every 50 ms puts a 150x68 picture one step on
// and fills the strip it leaves white, as the saver's tick does at its default speed. With
// --floor it opens the same window and sleeps 50 ms a turn, drawing nothing: the cost of a
// process that merely waits on a display. SIGTERM ends it with exit code 0.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "saver/bouncer.h"

namespace {

constexpr int kPictureW = IMAGE_CX, kPictureH = IMAGE_CY, kSpeed = 3;
constexpr long kTickNs = 50'000'000;

std::atomic<bool> gStop{false};
extern "C" void OnTerm(int) { gStop.store(true); }

void AddNs(timespec& t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000) t.tv_nsec -= 1'000'000'000, ++t.tv_sec;
}

// A client-side image of w x h 32-bit pixels (the server's 24-bit true-colour visual).
XImage* MakeImage(Display* dpy, int w, int h, std::vector<uint32_t>& pixels) {
    Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
    return XCreateImage(dpy, v, static_cast<unsigned>(DefaultDepth(dpy, DefaultScreen(dpy))),
                        ZPixmap, 0, reinterpret_cast<char*>(pixels.data()),
                        static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
}

}  // namespace

int main(int argc, char** argv) {
    bool floor = false;
    int ww = 0, wh = 0;
    uint32_t colour = 0x3366CC;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--floor") == 0) {
            floor = true;
        } else if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &ww, &wh) != 2 || ww <= 0 || wh <= 0) {
                std::fprintf(stderr, "zandrel_xlib_peer: --window wants WxH\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--colour") == 0 && i + 1 < argc) {
            colour = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 16));
        } else {
            std::fprintf(stderr,
                         "usage: zandrel_xlib_peer [--floor] [--window WxH] [--colour "
                         "RRGGBB]\n");
            return 2;
        }
    }
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "zandrel_xlib_peer: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    const int sw = DisplayWidth(dpy, screen), sh = DisplayHeight(dpy, screen);
    const bool full = ww == 0;
    if (full) ww = sw, wh = sh;
    XSetWindowAttributes attrs{};
    attrs.background_pixmap = None;
    attrs.event_mask = ExposureMask | StructureNotifyMask;
    const Window win = XCreateWindow(dpy, RootWindow(dpy, screen), full ? 0 : (sw - ww) / 2,
                                     full ? 0 : (sh - wh) / 2, static_cast<unsigned>(ww),
                                     static_cast<unsigned>(wh), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixmap | CWEventMask, &attrs);
    XStoreName(dpy, win, "zandrel_xlib_peer");
    XMapWindow(dpy, win);
    const GC gc = XCreateGC(dpy, win, 0, nullptr);

    // The first frame: a whole window's picture, once the window is on the screen.
    std::vector<uint32_t> whole, picture;
    XImage* wholeImage = nullptr;
    XImage* pictureImage = nullptr;
    XEvent ev;
    do XNextEvent(dpy, &ev);
    while (ev.type != Expose);
    if (!floor) {
        whole.assign(static_cast<size_t>(ww) * wh, colour);
        wholeImage = MakeImage(dpy, ww, wh, whole);
        XPutImage(dpy, win, gc, wholeImage, 0, 0, 0, 0, static_cast<unsigned>(ww),
                  static_cast<unsigned>(wh));
        picture.resize(static_cast<size_t>(kPictureW) * kPictureH);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint32_t>(i * 2654435761u) >> 8;
        pictureImage = MakeImage(dpy, kPictureW, kPictureH, picture);
        XSetForeground(dpy, gc, WhitePixel(dpy, screen));
    }
    XFlush(dpy);

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    int x = -kPictureW, y = 0;
    while (!gStop.load()) {
        AddNs(next, kTickNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0 &&
               !gStop.load()) {
        }
        if (gStop.load()) break;
        // Events are read once a wake-up.
        while (XPending(dpy)) XNextEvent(dpy, &ev);
        if (floor) continue;
        const int old = x;
        x += kSpeed;
        if (x > ww) x = -kPictureW, y = (y + kPictureH) % std::max(1, wh - kPictureH + 1);
        XPutImage(dpy, win, gc, pictureImage, 0, 0, x, y, kPictureW, kPictureH);
        if (x > old)
            XFillRectangle(dpy, win, gc, old, y, static_cast<unsigned>(x - old), kPictureH);
        XFlush(dpy);
    }
    for (XImage* img : {wholeImage, pictureImage}) {
        if (!img) continue;
        img->data = nullptr;  // the vectors' memory
        XDestroyImage(img);
    }
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
