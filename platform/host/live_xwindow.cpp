// live_xwindow.cpp — the Xlib face's window, its pointer and its grabs.
#include "host/live_xwindow.h"

#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <unistd.h>

namespace zp {

namespace {

constexpr const char* kTitle = "Zandrel";

// The pointer's pictures are asked of the server as the protocol has them. (Xlib's own
// XCreatePixmap, XCreatePixmapCursor and XCreateFontCursor first load the cursor-theme
// libraries, libXcursor and what it needs, to look for a themed look of the same bitmap:
// three libraries mapped for an invisible pointer.)

// A 1x1 bitmap (depth 1), cleared.
Pixmap PlainBitmap(Display* dpy, Window window) {
    LockDisplay(dpy);
    xCreatePixmapReq* req = nullptr;
    GetReq(CreatePixmap, req);
    const Pixmap pixmap = XAllocID(dpy);
    req->pid = static_cast<CARD32>(pixmap);
    req->drawable = static_cast<CARD32>(window);
    req->width = req->height = 1;
    req->depth = 1;
    UnlockDisplay(dpy);
    SyncHandle();
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetForeground(dpy, gc, 0);
    XFillRectangle(dpy, pixmap, gc, 0, 0, 1, 1);
    XFreeGC(dpy, gc);
    return pixmap;
}

// A cursor of a bitmap and its mask.
Cursor PlainPixmapCursor(Display* dpy, Pixmap source, Pixmap mask) {
    LockDisplay(dpy);
    xCreateCursorReq* req = nullptr;
    GetReq(CreateCursor, req);
    const Cursor cursor = XAllocID(dpy);
    req->cid = static_cast<CARD32>(cursor);
    req->source = static_cast<CARD32>(source);
    req->mask = static_cast<CARD32>(mask);
    req->foreRed = req->foreGreen = req->foreBlue = 0;
    req->backRed = req->backGreen = req->backBlue = 0;
    req->x = req->y = 0;
    UnlockDisplay(dpy);
    SyncHandle();
    return cursor;
}

// The arrow of the server's cursor font, asked for the same way (XCreateFontCursor goes
// through the theme libraries too).
Cursor PlainArrowCursor(Display* dpy) {
    const Font font = XLoadFont(dpy, "cursor");
    if (!font) return 0;
    LockDisplay(dpy);
    xCreateGlyphCursorReq* req = nullptr;
    GetReq(CreateGlyphCursor, req);
    const Cursor cursor = XAllocID(dpy);
    req->cid = static_cast<CARD32>(cursor);
    req->source = req->mask = static_cast<CARD32>(font);
    req->sourceChar = XC_left_ptr;
    req->maskChar = XC_left_ptr + 1;  // each glyph of the font is followed by its mask
    req->foreRed = req->foreGreen = req->foreBlue = 0;
    req->backRed = req->backGreen = req->backBlue = 0xFFFF;
    UnlockDisplay(dpy);
    SyncHandle();
    XUnloadFont(dpy, font);
    return cursor;
}

}  // namespace

std::unique_ptr<XOwnWindow> XOwnWindow::Create(Display* dpy, const XWindowAsk& ask,
                                               std::string* why) {
    std::unique_ptr<XOwnWindow> w(new XOwnWindow(dpy));
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    w->visual_ = DefaultVisual(dpy, screen);
    w->depth_ = DefaultDepth(dpy, screen);
    const int dw = DisplayWidth(dpy, screen), dh = DisplayHeight(dpy, screen);
    const int x = ask.fullscreen ? 0 : (dw - ask.width) / 2;
    const int y = ask.fullscreen ? 0 : (dh - ask.height) / 2;
    XSetWindowAttributes attrs{};
    // Black: the bars around a scaled screen, painted by the server.
    attrs.background_pixel = BlackPixel(dpy, screen);
    attrs.event_mask = ask.events;
    unsigned long mask = CWBackPixel | CWEventMask;
    w->override_ = ask.fullscreen && !ask.windowManager;
    if (w->override_) {
        attrs.override_redirect = True;
        mask |= CWOverrideRedirect;
    }
    w->window_ = XCreateWindow(dpy, root, x, y, static_cast<unsigned>(ask.width),
                               static_cast<unsigned>(ask.height), 0, w->depth_, InputOutput,
                               w->visual_, mask, &attrs);
    if (!w->window_) {
        *why = "no window could be opened";
        return nullptr;
    }
    // The title, the class the window manager knows it by, where it goes, and its size.
    XStoreName(dpy, w->window_, kTitle);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    XChangeProperty(dpy, w->window_, XInternAtom(dpy, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(kTitle), 7);
    XClassHint cls{const_cast<char*>("zandrel"), const_cast<char*>(kTitle)};
    XSetClassHint(dpy, w->window_, &cls);
    XSizeHints* size = XAllocSizeHints();
    if (size) {
        size->flags = PPosition | PSize;
        size->x = x;
        size->y = y;
        size->width = ask.width;
        size->height = ask.height;
        XSetWMNormalHints(dpy, w->window_, size);
        XFree(size);
    }
    XWMHints* hints = XAllocWMHints();
    if (hints) {
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(dpy, w->window_, hints);
        XFree(hints);
    }
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(dpy, w->window_, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    w->protocols_ = XInternAtom(dpy, "WM_PROTOCOLS", False);
    w->deleteWindow_ = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, w->window_, &w->deleteWindow_, 1);
    if (ask.fullscreen && ask.windowManager) {
        // Asked before the window is mapped: the window manager maps it full screen.
        const Atom state = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(dpy, w->window_, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&state), 1);
    }
    return w;
}

void XOwnWindow::Map() {
    XMapRaised(dpy_, window_);
    XFlush(dpy_);
}

XOwnWindow::~XOwnWindow() {
    if (window_) XDestroyWindow(dpy_, window_);
    XFlush(dpy_);
}

void XOwnWindow::SetIcon(const std::vector<uint32_t>& argb, int width, int height) {
    if (width <= 0 || height <= 0 || argb.size() != static_cast<size_t>(width) * height) return;
    // A property of format 32 is an array of longs: width, height, then the pixels.
    std::vector<long> data;
    data.reserve(argb.size() + 2);
    data.push_back(width);
    data.push_back(height);
    for (uint32_t px : argb) data.push_back(static_cast<long>(px));
    XChangeProperty(dpy_, window_, XInternAtom(dpy_, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

bool XOwnWindow::IsCloseMessage(const XClientMessageEvent& ev) const {
    return ev.window == window_ && ev.message_type == protocols_ && ev.format == 32 &&
           static_cast<Atom>(ev.data.l[0]) == deleteWindow_;
}

XPointerLook::~XPointerLook() {
    if (invisible_) XFreeCursor(dpy_, invisible_);
    if (arrow_) XFreeCursor(dpy_, arrow_);
}

void XPointerLook::Show(bool shown) {
    if (shown) {
        if (!arrow_) arrow_ = PlainArrowCursor(dpy_);
        XDefineCursor(dpy_, window_, arrow_);
        return;
    }
    if (!invisible_) {
        // A cursor of one pixel that its mask leaves clear everywhere.
        Pixmap blank = PlainBitmap(dpy_, window_);
        invisible_ = PlainPixmapCursor(dpy_, blank, blank);
        XFreePixmap(dpy_, blank);
    }
    XDefineCursor(dpy_, window_, invisible_);
}

void XGrab::Hold() {
    if (!keyboard_) {
        XRaiseWindow(dpy_, window_);
        XSetInputFocus(dpy_, window_, RevertToParent, CurrentTime);
        keyboard_ = XGrabKeyboard(dpy_, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                    GrabSuccess;
    }
    if (!pointer_) {
        pointer_ = XGrabPointer(
                       dpy_, window_, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }
}

void XGrab::Release() {
    if (keyboard_) XUngrabKeyboard(dpy_, CurrentTime);
    if (pointer_) XUngrabPointer(dpy_, CurrentTime);
    if (keyboard_ || pointer_) XFlush(dpy_);
    keyboard_ = pointer_ = false;
}

}  // namespace zp
