// live_x11.cpp — the root window's image and the window manager check, through Xlib.
#include "host/live_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

#include "host/daemon_args.h"
#include "host/live_xlib.h"

namespace zp {

namespace {

// Xlib's default handler ends the process on any protocol error; with ours, an error only
// marks the request as failed. Xlib calls it on the thread that made the request.
thread_local bool tFailed = false;
// Xlib ignores the return value, so the flag is the only trace an error leaves. Requests are
// queued and errors come back later, so code here clears the flag, sends, calls XSync and only
// then reads it.
int NoteError(Display*, XErrorEvent*) {
    tFailed = true;
    return 0;
}

// The rows of one band of the root's image: a few hundred kilobytes on any screen.
constexpr size_t kBandBytes = 128 * 1024;

// A shared memory segment for bands of the root's image (MIT-SHM): the server writes the
// pixels there, not through the socket. Given back when done.
class ShmBand {
public:
    // Any step that fails ends with img_ null, so Usable() turns false and ReadRootPart takes the
    // socket path instead. A failure here is never reported as an error.
    ShmBand(Display* dpy, const XWindowAttributes& attrs, int w, int rows) : dpy_(dpy) {
        if (!XShmQueryExtension(dpy)) return;
        // This makes only the image's header, with no pixel memory behind it. Its bytes_per_line,
        // which includes row padding, gives the segment's size below.
        img_ =
            XShmCreateImage(dpy, attrs.visual, static_cast<unsigned>(attrs.depth), ZPixmap, nullptr,
                            &shm_, static_cast<unsigned>(w), static_cast<unsigned>(rows));
        if (!img_) return;
        shm_.shmid =
            shmget(IPC_PRIVATE, static_cast<size_t>(img_->bytes_per_line) * rows, IPC_CREAT | 0600);
        if (shm_.shmid < 0) {
            Drop();
            return;
        }
        shm_.shmaddr = img_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        // Marked for removal at once: it goes when both sides have let go, even after a crash.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        // shmat signals failure with -1, not null. It is turned into null so that Drop does not
        // try to detach a mapping that was never made.
        if (shm_.shmaddr == reinterpret_cast<char*>(-1)) {
            shm_.shmaddr = nullptr;
            Drop();
            return;
        }
        tFailed = false;
        // XShmAttach only queues the request; a refusal, for example by a server on another
        // machine, shows up in tFailed once XSync has returned.
        attached_ = XShmAttach(dpy, &shm_) && (XSync(dpy, False), !tFailed);
        if (!attached_) {
            tFailed = false;
            Drop();
        }
    }
    ~ShmBand() { Drop(); }
    ShmBand(const ShmBand&) = delete;
    ShmBand& operator=(const ShmBand&) = delete;

    bool Usable() const { return img_ != nullptr; }
    // Reads `rows` rows of the root from x, y into the band; nullptr when the server refused.
    XImage* Read(Window root, int x, int y, int rows) {
        // The server fills as many rows as the image's height says, and the last band may be
        // shorter than the segment was made for. Left at full height, that request would reach
        // below the root window. Needs Usable(), and rows no larger than the constructor's.
        img_->height = rows;
        tFailed = false;
        if (!XShmGetImage(dpy_, root, img_, x, y, AllPlanes)) return nullptr;
        XSync(dpy_, False);
        // The image stays the band's own: the next Read overwrites it, and the caller must not
        // destroy it.
        return tFailed ? nullptr : img_;
    }

private:
    // The server lets go first, and the sync makes sure it has, before our own mapping goes. Each
    // field is reset as it is released, so the destructor can run this again after a failed
    // constructor.
    void Drop() {
        if (attached_) {
            XShmDetach(dpy_, &shm_);
            XSync(dpy_, False);
        }
        attached_ = false;
        if (shm_.shmaddr) shmdt(shm_.shmaddr);
        shm_.shmaddr = nullptr;
        if (img_) {
            // The mapping is already gone, so the image must not keep a pointer into it when it is
            // destroyed.
            img_->data = nullptr;
            XDestroyImage(img_);
        }
        img_ = nullptr;
    }
    Display* dpy_;
    XShmSegmentInfo shm_{};
    XImage* img_ = nullptr;
    bool attached_ = false;
};

// One channel of a pixel, by its mask, scaled to 8 bits.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // An empty mask would give a shift by the type's whole width and, below, a division by zero.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    uint32_t v = static_cast<uint32_t>((pixel & mask) >> shift);
    // Wide channels lose their low bits, narrow ones are stretched so that full stays full. With
    // mask 0xF800 (5 bits), 31 becomes 31 * 255 / 31 = 255 and 16 becomes 131; a 10-bit 1023
    // becomes 1023 >> 2 = 255.
    return bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1);
}

bool WindowManagerRunning(Display* dpy, Window root) {
    // True asks for the atom only if it exists already. None therefore means no client has used
    // the name on this server, and the property cannot be set.
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, with type None, so type and count must be checked
    // as well.
    const bool found = XGetWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

}  // namespace

void QuietXErrors() { XSetErrorHandler(NoteError); }
void ClearXFailure() { tFailed = false; }
bool XFailed() { return tFailed; }

bool ImageRows(XImage* img, int width, int rows, unsigned long red, unsigned long green,
               unsigned long blue, uint32_t* out, size_t stride) {
    if (red == 0 || green == 0 || blue == 0) return false;
    // For this common layout a row is copied a word at a time, clearing the unused top byte; other
    // layouts go through XGetPixel and Channel for each pixel.
    const bool plain = img->bits_per_pixel == 32 && red == 0xFF0000 && green == 0xFF00 &&
                       blue == 0xFF && img->byte_order == LSBFirst;
    for (int y = 0; y < rows; ++y) {
        uint32_t* row = out + static_cast<size_t>(y) * stride;
        if (plain) {
            const auto* src = reinterpret_cast<const uint32_t*>(
                img->data + static_cast<size_t>(y) * img->bytes_per_line);
            for (int x = 0; x < width; ++x) row[x] = src[x] & 0xFFFFFF;
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            row[x] = Channel(p, red) << 16 | Channel(p, green) << 8 | Channel(p, blue);
        }
    }
    return true;
}

bool ImagePixels(XImage* img, int width, int height, unsigned long red, unsigned long green,
                 unsigned long blue, std::vector<uint32_t>& out) {
    // Checked before the resize, so that out is left as it was on failure.
    if (red == 0 || green == 0 || blue == 0) return false;
    out.resize(static_cast<size_t>(width) * height);
    return ImageRows(img, width, height, red, green, blue, out.data(), static_cast<size_t>(width));
}

bool WindowManagerRunning(Display* dpy) {
    return WindowManagerRunning(dpy, DefaultRootWindow(dpy));
}

bool ReadRootPart(Display* dpy, int x0, int y0, int w, int h, uint32_t* out, size_t stride,
                  std::string* why) {
    tFailed = false;
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dpy, root, &attrs) || tFailed || w <= 0 || h <= 0 || x0 < 0 ||
        y0 < 0 || x0 + w > attrs.width || y0 + h > attrs.height) {
        *why = "the X server refused to give the screen's image";
        return false;
    }
    // At width 1920 a row takes 7680 bytes, so a band is 131072 / 7680 = 17 rows, and 1080 rows
    // end with a band of 9. Rows wider than the budget still get a band of 1. The check above
    // guarantees h >= 1, which clamp needs for its bounds.
    const int band = std::clamp(static_cast<int>(kBandBytes / (static_cast<size_t>(w) * 4)), 1, h);
    ShmBand shm(dpy, attrs, w, band);
    for (int y = 0; y < h; y += band) {
        const int rows = std::min(band, h - y);
        XImage* img = shm.Usable() ? shm.Read(root, x0, y0 + y, rows) : nullptr;
        const bool shared = img != nullptr;
        if (!img) {
            // Through the socket, where the server cannot share memory with us.
            tFailed = false;
            img = XGetImage(dpy, root, x0, y0 + y, static_cast<unsigned>(w),
                            static_cast<unsigned>(rows), AllPlanes, ZPixmap);
            XSync(dpy, False);
            if (!img || tFailed) {
                if (img) XDestroyImage(img);
                *why = "the X server refused to give the screen's image";
                return false;
            }
        }
        const bool ok = ImageRows(img, w, rows, img->red_mask, img->green_mask, img->blue_mask,
                                  out + static_cast<size_t>(y) * stride, stride);
        // Only an image from XGetImage is ours to destroy; a shared one is used again for the next
        // band.
        if (!shared) XDestroyImage(img);
        if (!ok) {
            *why = "the screen is not a true-colour one";
            return false;
        }
    }
    return true;
}

X11Screen ReadX11Screen(bool wantImage, int partWidth, int partHeight) {
    std::unique_ptr<Display, int (*)(Display*)> dpy(XOpenDisplay(nullptr), XCloseDisplay);
    if (!dpy) {
        X11Screen out;
        out.why = "the X display could not be opened";
        return out;
    }
    return ReadX11Screen(dpy.get(), wantImage, partWidth, partHeight);
}

X11Screen ReadX11Screen(Display* dpy, bool wantImage, int partWidth, int partHeight) {
    X11Screen out;
    out.opened = true;
    tFailed = false;
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(dpy, root, &attrs) && !tFailed) {
        out.width = attrs.width;
        out.height = attrs.height;
        out.windowManager = WindowManagerRunning(dpy, root);
    }
    if (wantImage && out.width > 0 && out.height > 0) {
        // The whole root, or the part a centred window of the part's size covers.
        const int w = partWidth > 0 ? std::min(partWidth, out.width) : out.width;
        const int h = partHeight > 0 ? std::min(partHeight, out.height) : out.height;
        // A 800×600 part of a 1920×1080 root starts at 560, 240.
        const int x0 = (out.width - w) / 2, y0 = (out.height - h) / 2;
        out.image.resize(static_cast<size_t>(w) * h);
        // A failure may come after some bands were written, so the half-filled image is dropped:
        // the caller sees either the whole part or an empty one.
        if (ReadRootPart(dpy, x0, y0, w, h, out.image.data(), static_cast<size_t>(w), &out.why))
            out.imageX = x0, out.imageY = y0, out.imageWidth = w, out.imageHeight = h;
        else
            out.image = {};
    }
    XSync(dpy, False);
    return out;
}

bool LookUpHandedWindow(Display* dpy, uint64_t id, long masks, HandedWindowFacts* out,
                        std::string* why) {
    const Window window = id == kRootWindow ? DefaultRootWindow(dpy) : static_cast<Window>(id);
    out->id = window;
    tFailed = false;
    // Watched first, then looked at: a window destroyed in between fails the look.
    XSelectInput(dpy, window, StructureNotifyMask | masks);
    XWindowAttributes attrs{};
    const bool got = XGetWindowAttributes(dpy, window, &attrs) != 0;
    XSync(dpy, False);
    // An error from XSelectInput counts too: a mask that one client at a time may hold, such as
    // ButtonPressMask, fails the look-up if another client has it.
    if (!got || tFailed || attrs.width <= 0 || attrs.height <= 0) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(window));
        const char* name = DisplayString(dpy);
        *why = std::string("there is no window ") + hex + " on the display " + (name ? name : "") +
               " to draw into (XSCREENSAVER_WINDOW or --window-id names it)";
        tFailed = false;
        return false;
    }
    out->width = attrs.width;
    out->height = attrs.height;
    // The Visual belongs to dpy's own data and is valid only while that connection is open.
    out->visual = attrs.visual;
    out->depth = attrs.depth;
    return true;
}

HandedWindow::HandedWindow(uint64_t id) {
    const char* name = XDisplayName(nullptr);
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) {
        why_ = std::string("the display ") + (name && *name ? name : "(none)") +
               " could not be opened";
        return;
    }
    HandedWindowFacts facts;
    found_ = LookUpHandedWindow(dpy_, id, 0, &facts, &why_);
    // The real id replaces kRootWindow here, since StillThere compares it with the window named in
    // the event.
    id_ = facts.id;
    width_ = facts.width;
    height_ = facts.height;
}

HandedWindow::~HandedWindow() {
    if (dpy_) XCloseDisplay(dpy_);
}

// Returns before any Xlib call when the window was not found, as dpy_ may then be null. Once gone_
// is set the answer stays false, even if the server gives the id to a new window.
bool HandedWindow::StillThere() {
    if (!found_ || gone_) return false;
    // XPending reads what has come without waiting; of the window's notices (moved, mapped,
    // destroyed), only its destruction matters here.
    while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == DestroyNotify && ev.xdestroywindow.window == static_cast<Window>(id_))
            gone_ = true;
    }
    return !gone_;
}

}  // namespace zp
