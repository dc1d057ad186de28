// live_shm.cpp — bands of the screen through one shared memory segment.
#include "host/live_shm.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace zp {

namespace {

// Rows a band holds: a few hundred kilobytes on any screen the face supports.
constexpr int kBandBytes = 512 * 1024;

thread_local bool tFailed = false;
int NoteError(Display*, XErrorEvent*) {
    tFailed = true;
    return 0;
}

}  // namespace

bool PutThroughSharedMemory(Display* dpy, unsigned long window, GC gc, void* visual, int depth,
                            const uint32_t* pixels, int w, int h) {
    if (w <= 0 || h <= 0 || !XShmQueryExtension(dpy)) return false;
    const int band = std::clamp(kBandBytes / (w * 4), 1, h);
    XShmSegmentInfo shm{};
    XImage* img =
        XShmCreateImage(dpy, static_cast<Visual*>(visual), static_cast<unsigned>(depth), ZPixmap,
                        nullptr, &shm, static_cast<unsigned>(w), static_cast<unsigned>(band));
    if (!img) return false;
    if (img->bits_per_pixel != 32 || img->bytes_per_line != w * 4) {
        XDestroyImage(img);
        return false;
    }
    shm.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * band, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        XDestroyImage(img);
        return false;
    }
    shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    // Marked for removal at once: it goes when both sides have let go, even after a crash.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
        img->data = nullptr;
        XDestroyImage(img);
        return false;
    }
    shm.readOnly = True;
    // A server on another machine fails the attach: the errors are ours to see, for now.
    XSync(dpy, False);
    tFailed = false;
    auto* before = XSetErrorHandler(NoteError);
    bool ok = XShmAttach(dpy, &shm) && (XSync(dpy, False), !tFailed);
    for (int y = 0; ok && y < h; y += band) {
        const int rows = std::min(band, h - y);
        std::memcpy(img->data, pixels + static_cast<size_t>(y) * w,
                    static_cast<size_t>(rows) * w * 4);
        // The server has read the band once the round trip is back: the next may overwrite it.
        ok = XShmPutImage(dpy, window, gc, img, 0, 0, 0, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(rows), False) &&
             (XSync(dpy, False), !tFailed);
    }
    if (!tFailed) XShmDetach(dpy, &shm);
    XSync(dpy, False);
    XSetErrorHandler(before);
    shmdt(shm.shmaddr);
    img->data = nullptr;
    XDestroyImage(img);
    return ok;
}

}  // namespace zp
