// queue.cpp — the module's message queue: sending and posting, retrieval order, waiting on the
// backend, host input turned into messages, timers, the message-filter hook chain, the cursor
// and the key state.
//
// Retrieval order: posted messages (input becomes posted messages one event at a time, when
// the queue reaches it), then the quit message, then WM_PAINT for a visible window with
// something to repaint, then WM_TIMER for the earliest due timer. WM_PAINT and WM_TIMER are
// made on demand and never queued, so a timer never has more than one WM_TIMER waiting. When
// nothing is there, GetMessage lets the backend present the screen and wait until the next
// timer is due or input arrives. Without a backend (unit tests) the clock jumps to the next
// due timer; with no timer either nothing could ever arrive, and GetMessage stops the run
// (diag, ForcedStop{3}) instead of hanging.
//
// A WM_TIMER of a timer with a procedure carries the procedure instance's serial number (its
// wId) in lParam; DispatchMessage calls the procedure instead of the window procedure.
#include <algorithm>

#include "user/user_state.h"

namespace zp {

LRESULT SendTo(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND h = w->hwnd;
    WNDPROC proc = w->proc;
    return proc(h, msg, wParam, lParam);
}

namespace {

MSG MakeMsg(const UserState& s, HWND h, UINT m, WPARAM wp, LPARAM lp) {
    MSG msg{};
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = wp;
    msg.lParam = lp;
    msg.time = s.sys.Now();
    msg.pt = POINT{static_cast<SHORT>(s.queue.CursorX()), static_cast<SHORT>(s.queue.CursorY())};
    return msg;
}

bool InRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

bool ForWindow(HWND filter, HWND h) {
    return filter == 0 || h == filter || Sys().user().IsDescendant(filter, h);
}

// The first visible window (top-level z-order, parents before children) that has something
// to repaint. Non-client dirt alone is painted here at once and makes no WM_PAINT.
Window* FindPaint(UserState& s, Window* w, HWND filter) {
    if (!w->Visible()) return nullptr;
    if (w->ncDirty && ForWindow(filter, w->hwnd)) {
        const HWND h = w->hwnd;
        FlushNcPaint(s, w);
        if ((w = s.Find(h)) == nullptr) return nullptr;
    }
    if (!w->update.Empty() && ForWindow(filter, w->hwnd)) return w;
    const std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (Window* cw = s.Find(c))
            if (Window* p = FindPaint(s, cw, filter)) return p;
    return nullptr;
}

// What FindPaint would meet first, looked for without side effects: the window to paint
// (nullptr: none), or *flush = true when a non-client paint comes first.
const Window* PeekPaint(const UserState& s, const Window* w, HWND filter, bool* flush) {
    if (!w->Visible()) return nullptr;
    if (w->ncDirty && ForWindow(filter, w->hwnd)) {
        *flush = true;
        return nullptr;
    }
    if (!w->update.Empty() && ForWindow(filter, w->hwnd)) return w;
    for (HWND c : w->children)
        if (const Window* cw = s.Find(c))
            if (const Window* p = PeekPaint(s, cw, filter, flush); p || *flush) return p;
    return nullptr;
}

Window* NextPaint(UserState& s, HWND filter) {
    // Most of the time nothing needs painting: the walk in place answers that without
    // copying the z-order. Only a non-client paint on the way (which runs a window
    // procedure, and may change the windows) needs the copying walk.
    bool flush = false;
    for (HWND h : s.wm.zorder)
        if (const Window* w = s.Find(h))
            if (const Window* p = PeekPaint(s, w, filter, &flush); p || flush) {
                if (!flush) return const_cast<Window*>(p);
                break;
            }
    if (!flush) return nullptr;
    const std::vector<HWND> tops = s.wm.zorder;
    for (HWND h : tops)
        if (Window* w = s.Find(h))
            if (Window* p = FindPaint(s, w, filter)) return p;
    return nullptr;
}

Timer* NextTimer(UserState& s, HWND filter, bool dueOnly) {
    return s.timers.Next([filter](HWND h) { return !filter || ForWindow(filter, h); }, dueOnly,
                         s.sys.Now());
}

bool Retrieve(UserState& s, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    for (;;) {
        const auto wanted = [&](const MSG& m) {
            return InRange(m.message, lo, hi) && ForWindow(filter, m.hwnd);
        };
        if (s.queue.TakePosted(wanted, remove, out)) {
            s.queue.Took(*out);
            return true;
        }
        if (s.queue.QuitPosted() && filter == 0 && InRange(WM_QUIT, lo, hi)) {
            *out = MakeMsg(s, 0, WM_QUIT, static_cast<WPARAM>(s.queue.QuitCode()), 0);
            if (remove) s.queue.TakeQuit();
            s.queue.Took(*out);
            return true;
        }
        if (!ConvertNextInput(s)) break;
    }
    if (InRange(WM_PAINT, lo, hi)) {
        if (Window* w = NextPaint(s, filter)) {
            *out = MakeMsg(s, w->hwnd, WM_PAINT, 0, 0);
            s.queue.Took(*out);
            return true;
        }
    }
    if (InRange(WM_TIMER, lo, hi)) {
        if (Timer* t = NextTimer(s, filter, true)) {
            const LPARAM lp = t->proc ? t->proc->wId : 0;
            *out = MakeMsg(s, t->hwnd, WM_TIMER, static_cast<WPARAM>(t->id), lp);
            if (remove) t->Rearm(s.sys.Now());
            s.queue.Took(*out);
            return true;
        }
    }
    return false;
}

HWND CheckFilter(UserState& s, HWND h, const char* caller) {
    if (h && !s.Get(h, caller)) return 0;
    return h;
}

// ---- input
Window* ChildAt(UserState& s, Window* w, int x, int y, LRESULT* hit) {
    if (w->client.Contains(x, y)) {
        const std::vector<HWND> kids = w->children;
        for (HWND c : kids) {
            Window* cw = s.Find(c);
            if (!cw || !cw->Visible() || !cw->Enabled() || !cw->window.Contains(x, y)) continue;
            const LRESULT h = SendTo(cw, WM_NCHITTEST, 0, MAKELONG(x, y));
            if (h == kHtTransparent) continue;
            if ((cw = s.Find(c)) == nullptr) continue;
            *hit = h;
            return ChildAt(s, cw, x, y, hit);
        }
    }
    return w;
}

// The window under a screen point: the topmost visible top-level window containing it, then
// its deepest visible, enabled child there. A disabled top-level window is returned as such.
Window* WindowAt(UserState& s, int x, int y, LRESULT* hit) {
    const std::vector<HWND> tops = s.wm.zorder;
    for (HWND h : tops) {
        Window* w = s.Find(h);
        if (!w || !w->Visible() || !w->window.Contains(x, y)) continue;
        if (!w->Enabled()) {
            *hit = HTCLIENT;
            return w;
        }
        *hit = SendTo(w, WM_NCHITTEST, 0, MAKELONG(x, y));
        if ((w = s.Find(h)) == nullptr) return nullptr;
        if (*hit != HTCLIENT) return w;
        return ChildAt(s, w, x, y, hit);
    }
    return nullptr;
}

WPARAM MouseKeys(const UserState& s) {
    WPARAM k = 0;
    if (s.queue.KeyDown(VK_LBUTTON)) k |= MK_LBUTTON;
    if (s.queue.KeyDown(VK_RBUTTON)) k |= MK_RBUTTON;
    if (s.queue.KeyDown(VK_MBUTTON)) k |= MK_MBUTTON;
    if (s.queue.KeyDown(VK_SHIFT)) k |= MK_SHIFT;
    if (s.queue.KeyDown(VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

void MouseInput(UserState& s, UINT msg, int button) {
    const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
    Window* t = nullptr;
    LRESULT hit = HTCLIENT;
    if (s.wm.owners.Capture()) {
        t = s.Find(s.wm.owners.Capture());
        if (!t) s.wm.owners.ReleaseCapture();
    }
    if (!t) {
        t = WindowAt(s, s.queue.CursorX(), s.queue.CursorY(), &hit);
        if (!t) return;  // over the desktop
        const HWND h = t->hwnd;
        if (!t->Enabled()) {
            if (down) MessageBeep(0);
            return;
        }
        SendTo(t, WM_SETCURSOR, h, MAKELONG(hit, msg));
        if ((t = s.Find(h)) == nullptr) return;
        const HWND top = Sys().user().TopLevelOf(h);
        if (down && top != s.wm.owners.Active()) {
            const LRESULT r = SendTo(t, WM_MOUSEACTIVATE, top, MAKELONG(hit, msg));
            if (r != kMaNoActivate && r != kMaNoActivateAndEat) {
                Window* tw = s.Find(top);
                if (tw && tw->Enabled()) Activate(s, top, WA_CLICKACTIVE);
            }
            if (r == kMaActivateAndEat || r == kMaNoActivateAndEat) return;
            if ((t = s.Find(h)) == nullptr) return;
        }
        if (hit != HTCLIENT) return;  // the frame and caption take no client messages
    }
    if (down) {
        const bool classTakesThem = (t->cls->style & CS_DBLCLKS) != 0;
        if (s.queue.PressIsDoubleClick(t->hwnd, button, s.sys.Now(), classTakesThem))
            msg = static_cast<UINT>(msg + 2);  // xBUTTONDOWN + 2 is xBUTTONDBLCLK
    }
    const int cx = s.queue.CursorX() - t->client.left, cy = s.queue.CursorY() - t->client.top;
    s.queue.Post(MakeMsg(s, t->hwnd, msg, MouseKeys(s), MAKELONG(cx, cy)));
}

void KeyInput(UserState& s, const InputEvent& e) {
    const bool down = e.type == InputEvent::Type::KeyDown;
    const int vk = e.vk & 0xFF;
    const bool wasDown = s.queue.KeyDown(vk);
    s.queue.SetKey(vk, down);
    const bool alt = s.queue.KeyDown(VK_MENU) || (vk == VK_MENU && !down);
    const bool ctrl = s.queue.KeyDown(VK_CONTROL);
    if (vk == VK_ESCAPE && down && ctrl && !alt) {
        // Ctrl+Esc is the system's task-list key: the active window gets the task-list
        // command in its place, never the Escape (so a dialog does not take it for Cancel).
        const HWND active = s.wm.owners.Active();
        if (active && s.Find(active))
            s.queue.Post(MakeMsg(s, active, WM_SYSCOMMAND, SC_TASKLIST, 0));
        return;
    }
    HWND target = s.wm.owners.Focus();
    bool sys = (alt && !ctrl) || vk == VK_F10;
    if (!target) {
        // Without a focus the active window gets the keys, as system keys.
        target = s.wm.owners.Active();
        sys = true;
    }
    if (!s.Find(target)) return;
    UINT msg = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    DWORD lp = 1;
    if (alt) lp |= 1u << 29;
    if (wasDown) lp |= 1u << 30;
    if (!down) lp |= (1u << 30) | (1u << 31);
    MSG m = MakeMsg(s, target, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp));
    s.queue.Post(m);
    if (down && e.ch) s.queue.RememberCharacter(m, e.ch);
}

}  // namespace

bool ConvertNextInput(UserState& s) {
    const std::optional<InputEvent> next = s.queue.TakeInput();
    if (!next) return false;
    const InputEvent& e = *next;
    const bool isKey = e.type == InputEvent::Type::KeyDown || e.type == InputEvent::Type::KeyUp;
    // The modifier flags carried by every event keep the key state of Shift, Ctrl and Alt.
    if (!isKey || e.vk != VK_SHIFT) s.queue.SetKey(VK_SHIFT, e.shift);
    if (!isKey || e.vk != VK_CONTROL) s.queue.SetKey(VK_CONTROL, e.ctrl);
    if (!isKey || e.vk != VK_MENU) s.queue.SetKey(VK_MENU, e.alt);
    if (isKey) {
        KeyInput(s, e);
        return true;
    }
    s.queue.MoveCursor(e.x, e.y, s.sys.config().screenWidth, s.sys.config().screenHeight);
    static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    const int b = std::min<int>(e.button, 2);
    switch (e.type) {
        case InputEvent::Type::MouseMove:
            MouseInput(s, WM_MOUSEMOVE, -1);
            break;
        case InputEvent::Type::ButtonDown:
            s.queue.SetKey(kVk[b], true);
            MouseInput(s, kDown[b], b);
            break;
        case InputEvent::Type::ButtonUp:
            s.queue.SetKey(kVk[b], false);
            MouseInput(s, kUp[b], b);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace zp

using namespace zp;

// ---------------------------------------------------------------- sending and posting
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = CurrentUserState().Get(hWnd, "SendMessage");
    if (!w) return 0;
    return SendTo(w, msg, wParam, lParam);
}

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = CurrentUserState();
    if (hWnd && !s.Get(hWnd, "PostMessage")) return FALSE;
    s.queue.Post(MakeMsg(s, hWnd, msg, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(SHORT nExitCode) { CurrentUserState().queue.PostQuit(nExitCode); }

// ---------------------------------------------------------------- retrieval
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    auto& s = CurrentUserState();
    if (!lpMsg) {
        s.sys.trace().Diag("GetMessage: null message record");
        return FALSE;
    }
    hWnd = CheckFilter(s, hWnd, "GetMessage");
    for (;;) {
        if (Retrieve(s, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true))
            return lpMsg->message != WM_QUIT;
        uint32_t until = UINT32_MAX;
        if (InRange(WM_TIMER, wMsgFilterMin, wMsgFilterMax))
            if (const Timer* t = NextTimer(s, hWnd, false)) until = t->due;
        s.sys.InputAwaited();
        if (s.sys.HasBackend()) {
            s.sys.backend().Present(s.sys);
            std::vector<InputEvent> events;
            s.sys.backend().Wait(s.sys, until, events);
            for (const auto& e : events) s.queue.Arrive(e);
        } else if (until != UINT32_MAX) {
            if (until > s.sys.Now()) s.sys.SetNow(until);
        } else {
            s.sys.trace().Diag("GetMessage: nothing can arrive (no backend, no timer)");
            throw ForcedStop{3};
        }
    }
}

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    auto& s = CurrentUserState();
    if (!lpMsg) {
        s.sys.trace().Diag("PeekMessage: null message record");
        return FALSE;
    }
    hWnd = CheckFilter(s, hWnd, "PeekMessage");
    return Retrieve(s, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

BOOL TranslateMessage(const MSG FAR* lpMsg) {
    auto& s = CurrentUserState();
    if (!lpMsg) {
        s.sys.trace().Diag("TranslateMessage: null message record");
        return FALSE;
    }
    if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) return FALSE;
    const std::optional<uint8_t> ch = s.queue.TakeCharacter(*lpMsg);
    if (!ch) return FALSE;
    const UINT charMsg = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    s.queue.Post(MakeMsg(s, lpMsg->hwnd, charMsg, *ch, lpMsg->lParam));
    return TRUE;
}

LONG DispatchMessage(const MSG FAR* lpMsg) {
    auto& s = CurrentUserState();
    if (!lpMsg) {
        s.sys.trace().Diag("DispatchMessage: null message record");
        return 0;
    }
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        const LPARAM serial = lpMsg->lParam;
        FARPROC p = s.procs.BySerial(serial);
        if (!p) {
            s.sys.trace().Diag("DispatchMessage: WM_TIMER names no procedure instance");
            return 0;
        }
        return CallTimerProc(p, lpMsg->hwnd, WM_TIMER, lpMsg->wParam, s.sys.Now());
    }
    if (!lpMsg->hwnd) return 0;
    Window* w = s.Get(lpMsg->hwnd, "DispatchMessage");
    if (!w) return 0;
    if (lpMsg->message != WM_PAINT) return SendTo(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    const HWND h = w->hwnd;
    w->beganPaint = false;
    const LRESULT r = SendTo(w, WM_PAINT, lpMsg->wParam, lpMsg->lParam);
    if ((w = s.Find(h)) != nullptr && !w->beganPaint && !w->update.Empty()) {
        // A window procedure that neither painted nor validated would get WM_PAINT forever.
        s.sys.trace().Diag("WM_PAINT for %s left it unpainted", w->cls->name.c_str());
        w->update = {};
        w->erase = false;
    }
    return r;
}

DWORD GetMessagePos(void) { return CurrentUserState().queue.LastPos(); }
LONG GetMessageTime(void) { return CurrentUserState().queue.LastTime(); }
DWORD GetTickCount(void) { return CurrentUserState().sys.Now(); }

// ---------------------------------------------------------------- timers
UINT SetTimer(HWND hWnd, UINT nIDEvent, UINT uElapse, FARPROC lpTimerFunc) {
    auto& s = CurrentUserState();
    if (hWnd && !s.Get(hWnd, "SetTimer")) return 0;
    if (uElapse == 0) {
        s.sys.trace().Diag("SetTimer: period 0");
        return 0;
    }
    if (lpTimerFunc) {
        const ProcRecord* r = s.FindProc(lpTimerFunc);
        if (!r || !r->live || r->kind != ProcKind::Timer) {
            s.sys.trace().Diag("SetTimer: not a live timer procedure instance");
            return 0;
        }
    }
    // Timers without a window get an id of the system's choosing.
    const UINT id = s.timers.Set(hWnd, nIDEvent, uElapse, lpTimerFunc, s.sys.Now());
    s.sys.trace().Line("timer set %u %u", id, uElapse);
    return id ? id : 1;
}

BOOL KillTimer(HWND hWnd, UINT nIDEvent) {
    auto& s = CurrentUserState();
    if (hWnd && !s.Get(hWnd, "KillTimer")) return FALSE;
    if (!s.timers.Kill(hWnd, nIDEvent)) return FALSE;
    s.sys.trace().Line("timer kill %u", nIDEvent);
    return TRUE;
}

// ---------------------------------------------------------------- hooks
FARPROC SetWindowsHook(SHORT nFilterType, FARPROC lpfnHook) {
    auto& s = CurrentUserState();
    if (nFilterType != WH_MSGFILTER) {
        s.sys.trace().Diag("SetWindowsHook: hook type %d is not supported", nFilterType);
        return nullptr;
    }
    const ProcRecord* r = s.FindProc(lpfnHook);
    if (!r || !r->live || r->kind != ProcKind::Hook) {
        s.sys.trace().Diag("SetWindowsHook: not a live hook procedure instance");
        return nullptr;
    }
    FARPROC prev = s.hooks.Install(lpfnHook);
    s.sys.trace().Line("hook set");
    return prev;
}

BOOL UnhookWindowsHook(SHORT nHook, FARPROC lpfnHook) {
    auto& s = CurrentUserState();
    if (nHook != WH_MSGFILTER || !s.hooks.Remove(lpfnHook)) {
        s.sys.trace().Diag("UnhookWindowsHook: that hook is not installed");
        return FALSE;
    }
    s.sys.trace().Line("hook remove");
    return TRUE;
}

LONG DefHookProc(SHORT code, WORD wParam, LPMSG lParam, FARPROC FAR* lplpfnNextHook) {
    if (!lplpfnNextHook) {
        CurrentUserState().sys.trace().Diag("DefHookProc: null chain address");
        return 0;
    }
    if (!*lplpfnNextHook) return 0;
    return CallHookProc(*lplpfnNextHook, code, wParam, lParam);
}

BOOL CallMsgFilter(LPMSG lpMsg, SHORT nCode) {
    auto& s = CurrentUserState();
    if (!s.hooks.Head()) return FALSE;
    return CallHookProc(s.hooks.Head(), nCode, 0, lpMsg) != 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------- cursor and keys
HCURSOR SetCursor(HCURSOR hCursor) {
    auto& s = CurrentUserState();
    if (hCursor && !s.sys.handles().IsKind(hCursor, Kind::Cursor)) {
        s.sys.trace().Diag("SetCursor: 0x%04X is not a cursor", hCursor);
        return 0;
    }
    const HCURSOR old = s.wm.cursor;
    s.wm.cursor = hCursor;
    return old;
}

void GetCursorPos(LPPOINT lpPoint) {
    auto& s = CurrentUserState();
    if (!lpPoint) {
        s.sys.trace().Diag("GetCursorPos: null point");
        return;
    }
    lpPoint->x = static_cast<SHORT>(s.queue.CursorX());
    lpPoint->y = static_cast<SHORT>(s.queue.CursorY());
}

void SetCursorPos(SHORT x, SHORT y) {
    auto& s = CurrentUserState();
    s.queue.MoveCursor(x, y, s.sys.config().screenWidth, s.sys.config().screenHeight);
}

SHORT GetKeyState(SHORT nVirtKey) {
    const uint8_t k = CurrentUserState().queue.KeyState(nVirtKey);
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}
