// xlib_peer.cpp — the live bench's peer: a plain Xlib program doing the saver's visible work,
// so that what the saver costs on a display is shown beside what that work costs at least.
//
//   zandrel_xlib_peer [--floor] [--window WxH] [--desktop FILE.png]
//
// It opens a window (the whole screen, or WxH centred) and puts the desktop the saver starts
// over as its first frame: the picture file given (read with libpng, as the saver reads it),
// or else what the screen shows under the window (read from the root window, that part
// only). Then every 50 ms it puts a 150x68 picture one step on and fills the strip it leaves
// white, as the saver's tick does at its default speed. Like the saver, which reads a typed
// password on the user's keyboard layout, it opens the locale's input method for its window.
// With --floor it opens the same window and sleeps 50 ms a turn, drawing nothing and reading
// no keys: the cost of a process that merely waits on a display. SIGTERM ends it with exit
// code 0.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The picture file as 0x00RRGGBB words, w x h of it (cut, or padded with black); decoded
// straight into them when it is of that size.
bool ReadPicture(const char* path, int w, int h, std::vector<uint32_t>& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_BGRA;
    const int fw = static_cast<int>(image.width), fh = static_cast<int>(image.height);
    if (fw == w && fh == h) {
        out.resize(static_cast<size_t>(w) * h);
        return png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
    }
    std::vector<uint32_t> file(static_cast<size_t>(fw) * fh);
    if (!png_image_finish_read(&image, nullptr, file.data(), 0, nullptr)) return false;
    out.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < std::min(h, fh); ++y)
        for (int x = 0; x < std::min(w, fw); ++x)
            out[static_cast<size_t>(y) * w + x] = file[static_cast<size_t>(y) * fw + x];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool floor = false;
    int ww = 0, wh = 0;
    const char* desktop = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--floor") == 0) {
            floor = true;
        } else if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &ww, &wh) != 2 || ww <= 0 || wh <= 0) {
                std::fprintf(stderr, "zandrel_xlib_peer: --window wants WxH\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--desktop") == 0 && i + 1 < argc) {
            desktop = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: zandrel_xlib_peer [--floor] [--window WxH] [--desktop "
                         "FILE.png]\n");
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
    const int wx = full ? 0 : (sw - ww) / 2, wy = full ? 0 : (sh - wh) / 2;

    // The desktop to start over, read before the window covers it.
    std::vector<uint32_t> picture, whole;
    XImage* wholeImage = nullptr;
    if (!floor && desktop) {
        if (!ReadPicture(desktop, ww, wh, whole)) {
            std::fprintf(stderr, "zandrel_xlib_peer: %s cannot be read\n", desktop);
            return 1;
        }
        wholeImage = MakeImage(dpy, ww, wh, whole);
    } else if (!floor) {
        wholeImage = XGetImage(dpy, RootWindow(dpy, screen), wx, wy, static_cast<unsigned>(ww),
                               static_cast<unsigned>(wh), AllPlanes, ZPixmap);
        if (!wholeImage) {
            std::fprintf(stderr, "zandrel_xlib_peer: the screen cannot be read\n");
            return 1;
        }
    }

    XSetWindowAttributes attrs{};
    attrs.background_pixmap = None;
    attrs.event_mask = ExposureMask | StructureNotifyMask;
    const Window win = XCreateWindow(
        dpy, RootWindow(dpy, screen), wx, wy, static_cast<unsigned>(ww), static_cast<unsigned>(wh),
        0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attrs);
    XStoreName(dpy, win, "zandrel_xlib_peer");
    // Typed text as the user's layout and input method make it (the saver's password).
    XIM im = nullptr;
    XIC ic = nullptr;
    if (!floor) {
        std::setlocale(LC_ALL, "");
        XSetLocaleModifiers("");
        im = XOpenIM(dpy, nullptr, nullptr, nullptr);
        if (im)
            ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                           win, XNFocusWindow, win, nullptr);
    }
    XMapWindow(dpy, win);
    const GC gc = XCreateGC(dpy, win, 0, nullptr);

    // The first frame, once the window is on the screen.
    XImage* pictureImage = nullptr;
    XEvent ev;
    do XNextEvent(dpy, &ev);
    while (ev.type != Expose);
    if (!floor) {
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
    if (pictureImage) {
        pictureImage->data = nullptr;  // the vector's memory
        XDestroyImage(pictureImage);
    }
    if (wholeImage) {
        if (desktop) wholeImage->data = nullptr;
        XDestroyImage(wholeImage);
    }
    if (ic) XDestroyIC(ic);
    if (im) XCloseIM(im);
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
