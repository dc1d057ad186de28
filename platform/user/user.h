// user.h — the window manager of the emulated system: classes, windows, the message queue,
// input, timers, hooks, procedure instances, painting, activation, focus and system menus.
//
// The calls of win16/user.h (through win16.h) act on the User object of the current System.
// This header is what the other subsystems use:
//   - the dialog manager: system classes, a per-window data slot, the non-client painter,
//     typed calls through procedure instances, pointer-carrying LPARAMs (FarPtr);
//   - the dialog manager's frame painter: a DC on a whole window (WindowDC);
//   - the host: input, the active window and where its controls are.
//
// Geometry is kept in screen coordinates. Non-client sizes follow the window's style:
// a dialog frame (WS_EX_DLGMODALFRAME, or WS_DLGFRAME without WS_BORDER) is SM_CXDLGFRAME (4)
// wide, a sizing frame 4, a plain border (WS_BORDER, also part of WS_CAPTION) 1; a caption
// (WS_CAPTION) adds SM_CYCAPTION (20) below the top frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"
#include "win16.h"

namespace zp {

class System;
struct Holdings;
struct UserState;

// Per-window data of another subsystem (the dialog manager keeps its dialog and control state
// here). Owned by the window; destroyed with it after WM_NCDESTROY.
struct WindowExtra {
    virtual ~WindowExtra() = default;
};

// What WM_CREATE and WM_NCCREATE carry: their LPARAM is a FarPtr token for one of these.
struct CreateParams {
    LPVOID lpCreateParams;  // the creation data given to CreateWindowEx
    HINSTANCE hInstance;
    HMENU hMenu;  // the child id for a child window
    HWND hwndParent;
    SHORT cy, cx, y, x;  // as asked for (x, y relative to the parent's client area)
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// A pointer that travels in a 32-bit LPARAM. The messages that carry pointers (WM_CREATE,
// WM_NCCREATE, WM_SETTEXT, WM_GETTEXT) carry a token for the pointer instead; the token is
// valid while the FarPtr that made it lives (for the duration of one SendMessage).
class FarPtr {
public:
    explicit FarPtr(const void* p);
    ~FarPtr();
    FarPtr(const FarPtr&) = delete;
    FarPtr& operator=(const FarPtr&) = delete;
    // The token to put into the LPARAM; 0 for a null pointer.
    LPARAM lParam() const { return token_; }
    // The pointer behind a token; nullptr for 0, and nullptr with a diag for an unknown token.
    static void* Resolve(LPARAM token);

private:
    LPARAM token_ = 0;
};

// Message parameters that differ from what a 16-bit pointer-sized world would carry:
//   WM_TIMER of a timer with a procedure: lParam is the instance's serial number (its wId);
//     DispatchMessage calls the procedure as (hwnd, WM_TIMER, id, GetTickCount()).
//   WM_CREATE, WM_NCCREATE: lParam is a FarPtr token for a CreateParams.
//   WM_SETTEXT, WM_GETTEXT: lParam is a FarPtr token for the text or the buffer.
// Child windows are hit-tested in creation order, the first made on top; a child answering
// WM_NCHITTEST with kHtTransparent lets the point through. Disabled children are passed over
// (their parent gets the input); a press on a disabled top-level window only beeps.

// Typed calls through procedure instances, for the subsystems that call module callbacks.
// Each gives 0 with a diag when the instance is unknown, freed or of another kind.
BOOL CallDlgProc(FARPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LONG CallHookProc(FARPROC proc, SHORT code, WORD wParam, LPMSG msg);
WORD CallTimerProc(FARPROC proc, HWND hwnd, UINT msg, UINT id, DWORD time);
LRESULT CallWndProcInstance(FARPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Mouse-activation answers (WM_MOUSEACTIVATE).
constexpr LRESULT kMaActivate = 1;
constexpr LRESULT kMaActivateAndEat = 2;
constexpr LRESULT kMaNoActivate = 3;
constexpr LRESULT kMaNoActivateAndEat = 4;
// A WM_NCHITTEST answer that lets the point through to the window below (a group box).
constexpr LRESULT kHtTransparent = -1;

class User {
public:
    explicit User(System& sys);
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // Adds the live windows, timers, hooks, procedure instances and module classes.
    void Hold(Holdings& h) const;

    // ---- for the dialog manager
    // Registers a class of the system (built-in controls, the dialog class): found by every
    // instance, not counted in Holdings.classes. False on a duplicate or bad record.
    bool RegisterSystemClass(const WNDCLASS& wc);
    // Installs what draws frames and captions; called for WM_NCPAINT and WM_NCACTIVATE by
    // DefWindowProc, with whether the caption is to be drawn active. Default: draws nothing.
    void SetNonClientPainter(std::function<void(HWND, bool active)> painter);
    // The per-window data slot. SetExtra replaces (and destroys) what was there; false for a
    // bad window. Extra gives nullptr for a bad window or an empty slot.
    bool SetExtra(HWND hwnd, std::unique_ptr<WindowExtra> extra);
    WindowExtra* Extra(HWND hwnd) const;
    template <class T>
    T* ExtraAs(HWND hwnd) const {
        return dynamic_cast<T*>(Extra(hwnd));
    }
    // The stored window text, without messages (for painters).
    std::string Text(HWND hwnd) const;
    // Whether the caption is currently drawn active (what the last WM_NCACTIVATE handled by
    // DefWindowProc said; a refused deactivation leaves it active).
    bool CaptionActive(HWND hwnd) const;
    // True when cmd is greyed or disabled in the window's system menu (its own copy when it
    // has one, else the default); false when the window has no system menu.
    bool SystemCommandGrayed(HWND hwnd, UINT cmd) const;
    // The top-level window that hwnd belongs to (hwnd itself when it is top-level); 0 if bad.
    HWND TopLevelOf(HWND hwnd) const;
    // True when child is a descendant of parent (not parent itself).
    bool IsDescendant(HWND parent, HWND child) const;
    // Replaces a window's style bits (BM_SETSTYLE and the like). The state bits WS_VISIBLE,
    // WS_DISABLED, WS_CHILD and WS_POPUP are kept (ShowWindow / EnableWindow change those);
    // the non-client geometry is not recomputed. False (diag) for a bad window.
    bool SetStyleBits(HWND hwnd, DWORD style);
    // True when proc is a live procedure instance made from a dialog procedure.
    bool IsLiveDlgProc(FARPROC proc) const;
    // The class name a window was made with, as registered; empty for a bad window.
    std::string ClassName(HWND hwnd) const;

    // ---- device contexts
    // The visible parts of the window's client area (or whole window) in screen coordinates:
    // clipped to the screen and its parents' client areas, minus every visible top-level window
    // above it, minus its visible children when it has WS_CLIPCHILDREN. Empty when the window
    // or a parent is hidden. origin is the area's top-left. False (diag) for a bad window;
    // hwnd 0 is the whole screen.
    bool DcGeometry(HWND hwnd, bool clientArea, POINT* originOnScreen,
                    std::vector<RECT>* clipScreenRects) const;
    // A screen DC for the window (GDI makes it; this layer knows where the window shows):
    // on its client area (GetDC; hwnd 0 is the whole screen) or on the whole window, non-client
    // area included (the frame painter). 0 with a diag naming `call` for a bad window.
    // Released with ReleaseDC.
    HDC WindowDC(HWND hwnd, bool clientArea, const char* call);
    // Installs what repaints the desktop where no window covers an uncovered area.
    void SetDesktopPainter(std::function<void(const RECT&)> painter);
    // Installs what is told that a visible top-level window is about to be hidden (or
    // destroyed), while the screen still shows it; one at a time (the host's recorder),
    // nullptr removes it. It must only look, not call the window manager.
    void SetHideWatcher(std::function<void(HWND)> watcher);

    // ---- for the host and tests
    HWND ActiveWindow() const;
    // The screen centre of the control with this id among the active window's descendants
    // (the active window itself when it has that id); false when there is none.
    bool ControlCenter(SHORT id, POINT* screenPt) const;
    POINT CursorPos() const;
    HCURSOR CurrentCursor() const;
    // True once PostQuitMessage was called.
    bool QuitPosted() const;
    // Queues a piece of host input; it becomes a message when the queue reaches it (so a
    // capture taken for a press already routes the moves after it).
    void InjectInput(const InputEvent& ev);
    // Dispatches everything that is waiting now (posted messages, input, paints, due timers),
    // without letting time pass; returns the number of messages dispatched.
    int RunUntilIdle();

    UserState& state() { return *s_; }
    const UserState& state() const { return *s_; }

private:
    std::unique_ptr<UserState> s_;
};

}  // namespace zp
