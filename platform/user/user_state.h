// user_state.h — the window manager's state and the helpers its source files share.
//
// Private to platform/user. Sections: geometry helpers, classes and windows, menus, the queue
// and input, timers and hooks, procedure instances, the state object, shared operations.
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

#include "core/backend.h"
#include "core/system.h"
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

// ---------------------------------------------------------------- classes and windows
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    SHORT cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    bool system = false;
    int windows = 0;  // live windows of the class
};

struct Menu;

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

// ---------------------------------------------------------------- menus
struct MenuItem {
    UINT id = 0;
    UINT flags = 0;
    std::string text;
};
struct Menu {
    std::vector<MenuItem> items;
};

// ---------------------------------------------------------------- timers and hooks
struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT period = 0;
    FARPROC proc = nullptr;
    uint32_t due = 0;
    uint64_t serial = 0;  // creation order, breaks ties between equally due timers
};

// ---------------------------------------------------------------- procedure instances
enum class ProcKind : uint8_t { Wnd, Dlg, Timer, Hook, Foreign };
const char* ProcKindName(ProcKind k);

struct ProcRecord {
    tagPROCINSTANCE thunk{};  // what the caller holds a pointer to
    ProcKind kind = ProcKind::Wnd;
    std::variant<WNDPROC, DLGPROC, TIMERPROC, HOOKPROC, std::function<LONG(WORD, WORD)>> fn;
    bool live = true;
};

// ---------------------------------------------------------------- the state object
struct KeyTranslation {
    MSG msg;
    uint8_t ch;
};

struct UserState {
    explicit UserState(System& s) : sys(s) {}
    System& sys;

    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> zorder;  // top-level windows, topmost first
    HWND active = 0, focus = 0, capture = 0;
    HCURSOR cursor = 0;
    int cursorX = 0, cursorY = 0;

    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::deque<InputEvent> input;
    std::array<uint8_t, 256> keys{};  // bit 0x80 down, bit 0x01 toggled
    std::deque<KeyTranslation> translations;
    DWORD lastPos = 0;
    LONG lastTime = 0;
    // Double-click tracking: the last press.
    HWND lastDownWnd = 0;
    int lastDownButton = -1;
    uint32_t lastDownTime = 0;
    int lastDownX = 0, lastDownY = 0;

    std::vector<Timer> timers;
    uint64_t timerSerial = 0;
    UINT nextTimerId = 1;
    std::vector<FARPROC> msgFilterHooks;  // installation order; the last is the chain head

    std::deque<ProcRecord> procs;
    std::unordered_map<const tagPROCINSTANCE*, size_t> procIndex;
    std::map<std::string, FARPROC> foreignEntries;

    std::map<std::string, UINT> registeredMessages;  // AnsiUpperText of the name
    UINT nextRegisteredMessage = 0xC000;

    std::unordered_map<LPARAM, const void*> farPtrs;
    LPARAM nextFarPtr = 0x00010000;

    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;

    int penModuleObject = 0;
    HMODULE penModule = 0;

    std::function<void(HWND, bool)> ncPainter;
    std::function<void(const RECT&)> desktopPainter;
    std::function<void(HWND)> hideWatcher;

    // Scratch lists for making a window's DC (GetDC, BeginPaint): kept here so that a DC a
    // tick allocates nothing once they have grown. Nothing in between calls out.
    std::vector<IRect> dcRects;
    std::vector<RECT> dcClips, dcClipped;

    // ---- lookups
    // The handle table holds every live window under its handle (windows owns them).
    Window* Find(HWND h) const { return sys.handles().Get<Window>(h, Kind::Window); }
    // Find with a diag naming the caller when h is not a live window.
    Window* Get(HWND h, const char* caller) const {
        Window* w = Find(h);
        if (!w) NotAWindow(h, caller);
        return w;
    }
    void NotAWindow(HWND h, const char* caller) const;
    std::shared_ptr<WindowClass> FindClass(const std::string& name, HINSTANCE inst) const;
    const ProcRecord* FindProc(const tagPROCINSTANCE* p) const;
};

// The current system's window manager state.
inline UserState& CurrentUserState() { return Sys().user().state(); }

// ---------------------------------------------------------------- shared operations
// Calls the window procedure at once (SendMessage without validation messages).
LRESULT SendTo(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
// Brings a top-level window to the top of its band (with the windows it owns above it).
void BringToTop(UserState& s, HWND h);
// True when the window and all its parents are visible.
bool ReallyVisible(const UserState& s, const Window* w);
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
// Kills the timers of a window (at its destruction).
void KillWindowTimers(UserState& s, HWND h);
// Converts the next raw input event into messages; false when none is waiting.
bool ConvertNextInput(UserState& s);
// The FARPROC of an entry of another module, made once per name, called with two words.
FARPROC MakeForeignEntry(const std::string& name, std::function<LONG(WORD, WORD)> fn);
// Frees saved screen bits without restoring them.
void DiscardSavedBits(UserState& s, Window* w);

}  // namespace zp
