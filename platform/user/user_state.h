// user_state.h — the window manager's state and the helpers its source files share.
//
// Private to platform/user. Sections: geometry helpers, windows, the state object (the window
// manager's own fields with its classes, menus and who owns the input, and its parts: the
// queue and input, timers, hooks, procedure instances, registered messages and far
// pointers), shared operations.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/system.h"
#include "user/class_table.h"
#include "user/hooks.h"
#include "user/input_owners.h"
#include "user/menu_table.h"
#include "user/proc_table.h"
#include "user/queue_state.h"
#include "user/registries.h"
#include "user/timers.h"
#include "user/user.h"
#include "win16.h"

namespace zp {

// ---------------------------------------------------------------- geometry helpers
struct IRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    IRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const IRect&) const = default;
};
inline IRect Intersect(const IRect& a, const IRect& b) {
    IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (r.Empty()) return {};
    return r;
}
IRect Union(const IRect& a, const IRect& b);  // an empty side is ignored
// a minus b, as up to four rectangles.
std::vector<IRect> Subtract(const IRect& a, const IRect& b);
void SubtractAll(std::vector<IRect>& rects, const IRect& b);
// Each side clamped to the 16-bit range of a RECT.
inline RECT ToRECT(const IRect& r) {
    auto clamp16 = [](int v) { return static_cast<SHORT>(std::clamp(v, -32768, 32767)); };
    return RECT{clamp16(r.left), clamp16(r.top), clamp16(r.right), clamp16(r.bottom)};
}
inline IRect FromRECT(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// ---------------------------------------------------------------- windows
struct Window {
    HWND hwnd = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0, exStyle = 0;
    IRect window, client;  // screen coordinates
    HWND parent = 0;       // children only
    HWND owner = 0;        // top-level windows only
    HINSTANCE instance = 0;
    WORD id = 0;
    std::vector<HWND> children;  // creation order
    std::vector<uint8_t> extraBytes;
    std::unique_ptr<WindowExtra> extra;
    // Painting: the update region as a bounding rectangle, in screen coordinates.
    IRect update;
    bool erase = false;
    bool ncDirty = false;
    bool beganPaint = false;  // BeginPaint was called during the current WM_PAINT
    bool ncActive = false;
    bool destroying = false;
    int savedBits = 0;  // the GDI's saved-screen id (CS_SAVEBITS), 0 none
    IRect savedRect;
    HMENU sysMenu = 0;  // the window's own system menu copy, 0 for the default

    bool Visible() const { return (style & WS_VISIBLE) != 0; }
    bool Enabled() const { return (style & WS_DISABLED) == 0; }
    bool IsChild() const { return (style & WS_CHILD) != 0; }
};

// ---------------------------------------------------------------- the state object
// The window manager's own fields: the classes, the window tree and its order, who owns the
// input, the cursor, the menus, and the painters and watchers other layers install. The
// classes, the menus and who owns the input keep their rules behind methods (their headers
// say who changes them); the rest is plain data, each field changed only where its comment
// says.
struct WindowManagerState {
    ClassTable classes;  // the module's and the system's window classes

    // Creation and destruction (windows.cpp) own every window; the handle table finds them.
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    // Top-level windows, topmost first: windows.cpp (creation, BringToTop, destruction).
    std::vector<HWND> zorder;
    InputOwners owners;  // the active window, the focus and the capture
    HCURSOR cursor = 0;  // SetCursor (queue.cpp)

    MenuTable menus;  // the system-menu copies of windows

    // The pen extensions' module handle, made once with the object (user.cpp).
    int penModuleObject = 0;
    HMODULE penModule = 0;

    // Installed once by the layers above through User (user.cpp), called where they serve.
    std::function<void(HWND, bool)> ncPainter;
    std::function<void(const RECT&)> desktopPainter;
    std::function<void(HWND)> hideWatcher;

    // Scratch lists for making a window's DC (GetDC, BeginPaint, paint.cpp alone): kept here
    // so that a DC a tick allocates nothing once they have grown. Nothing in between calls out.
    std::vector<IRect> dcRects;
    std::vector<RECT> dcClips, dcClipped;
};

struct UserState {
    explicit UserState(System& s) : sys(s) {}
    System& sys;

    // The parts, each with its own fields; the comment names the code that changes it.
    WindowManagerState wm;        // the window calls (each field names its own)
    QueueState queue;             // queue.cpp
    TimerTable timers;            // queue.cpp
    HookChain hooks;              // queue.cpp
    ProcTable procs;              // procinst.cpp
    MessageNames messageNames;    // misc.cpp
    FarPointerTable farPointers;  // user.cpp (FarPtr)

    // ---- lookups
    // The handle table holds every live window under its handle (wm.windows owns them).
    Window* Find(HWND h) const { return sys.handles().Get<Window>(h, Kind::Window); }
    // Find with a diag naming the caller when h is not a live window.
    Window* Get(HWND h, const char* caller) const {
        Window* w = Find(h);
        if (!w) NotAWindow(h, caller);
        return w;
    }
    void NotAWindow(HWND h, const char* caller) const;
    std::shared_ptr<WindowClass> FindClass(const std::string& name, HINSTANCE inst) const {
        return wm.classes.Find(name, inst);
    }
    const ProcRecord* FindProc(const tagPROCINSTANCE* p) const { return procs.Find(p); }
};

// The current system's window manager state.
inline UserState& CurrentUserState() { return Sys().user().state(); }

// ---------------------------------------------------------------- shared operations
// Calls the window procedure at once (SendMessage without validation messages).
LRESULT SendTo(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
// Brings a top-level window to the top of its band (with the windows it owns above it).
void BringToTop(UserState& s, HWND h);
// True when the window and all its parents are visible: a lookup over the tree, as Find is,
// asked by the painting, the window calls and the default procedure alike.
inline bool ReallyVisible(const UserState& s, const Window* w) {
    for (int depth = 0; w && depth < 64; ++depth) {
        if (!w->Visible()) return false;
        if (!w->IsChild()) return true;
        w = s.Find(w->parent);
    }
    return false;
}
// Makes hwnd the active window (0: none); how is WA_ACTIVE or WA_CLICKACTIVE.
void Activate(UserState& s, HWND hwnd, WORD how);
// Picks and activates the window that takes over from a departing active window.
void ActivateNext(UserState& s, HWND leaving);
// Adds screen area r to the window's update region (client part) and non-client dirt.
void InvalidateScreenArea(UserState& s, Window* w, const IRect& r, bool erase, bool children);
// The area uncovered by a top-level window leaving rect r: repaint what is below 'above'.
void UncoverBelow(UserState& s, HWND above, const IRect& r);
// Shows or hides without the activation rules; returns the previous visibility.
bool SetVisible(UserState& s, Window* w, bool show);
// Sends WM_NCPAINT now when the non-client area is dirty and the window really visible.
void FlushNcPaint(UserState& s, Window* w);
// Converts the next raw input event into messages; false when none is waiting.
bool ConvertNextInput(UserState& s);
// The FARPROC of an entry of another module, made once per name, called with two words.
inline FARPROC MakeForeignEntry(const std::string& name, std::function<LONG(WORD, WORD)> fn) {
    return CurrentUserState().procs.Foreign(name, std::move(fn));
}
// Frees saved screen bits without restoring them.
void DiscardSavedBits(UserState& s, Window* w);

}  // namespace zp
