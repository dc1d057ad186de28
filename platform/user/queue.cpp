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
#include <cstdlib>

#include "user/user_state.h"

namespace zp {

LRESULT SendTo(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND h = w->hwnd;
    WNDPROC proc = w->proc;
    return proc(h, msg, wParam, lParam);
}

namespace {

constexpr uint32_t kDoubleClickMs = 452;
constexpr int kDoubleClickCx = 4, kDoubleClickCy = 4;
constexpr size_t kTranslationsKept = 32;

MSG MakeMsg(const UserState& s, HWND h, UINT m, WPARAM wp, LPARAM lp) {
    MSG msg{};
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = wp;
    msg.lParam = lp;
    msg.time = s.sys.Now();
    msg.pt = POINT{static_cast<SHORT>(s.queue.cursorX), static_cast<SHORT>(s.queue.cursorY)};
    return msg;
}

bool InRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

bool ForWindow(HWND filter, HWND h) {
    return filter == 0 || h == filter || Sys().user().IsDescendant(filter, h);
}

void Record(UserState& s, const MSG& m) {
    s.queue.lastPos = static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
    s.queue.lastTime = static_cast<LONG>(m.time);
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
        for (auto it = s.queue.posted.begin(); it != s.queue.posted.end(); ++it) {
            if (!InRange(it->message, lo, hi) || !ForWindow(filter, it->hwnd)) continue;
            *out = *it;
            if (remove) s.queue.posted.erase(it);
            Record(s, *out);
            return true;
        }
        if (s.queue.quit && filter == 0 && InRange(WM_QUIT, lo, hi)) {
            *out = MakeMsg(s, 0, WM_QUIT, static_cast<WPARAM>(s.queue.quitCode), 0);
            if (remove) s.queue.quit = false;
            Record(s, *out);
            return true;
        }
        if (!ConvertNextInput(s)) break;
    }
    if (InRange(WM_PAINT, lo, hi)) {
        if (Window* w = NextPaint(s, filter)) {
            *out = MakeMsg(s, w->hwnd, WM_PAINT, 0, 0);
            Record(s, *out);
            return true;
        }
    }
    if (InRange(WM_TIMER, lo, hi)) {
        if (Timer* t = NextTimer(s, filter, true)) {
            const LPARAM lp = t->proc ? t->proc->wId : 0;
            *out = MakeMsg(s, t->hwnd, WM_TIMER, static_cast<WPARAM>(t->id), lp);
            if (remove) t->Rearm(s.sys.Now());
            Record(s, *out);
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
void SetKey(UserState& s, int vk, bool down) {
    uint8_t& k = s.queue.keys[static_cast<size_t>(vk & 0xFF)];
    if (down && !(k & 0x80)) k ^= 0x01;
    k = down ? (k | 0x80) : (k & ~0x80);
}

bool KeyDown(const UserState& s, int vk) {
    return (s.queue.keys[static_cast<size_t>(vk & 0xFF)] & 0x80) != 0;
}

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
    if (KeyDown(s, VK_LBUTTON)) k |= MK_LBUTTON;
    if (KeyDown(s, VK_RBUTTON)) k |= MK_RBUTTON;
    if (KeyDown(s, VK_MBUTTON)) k |= MK_MBUTTON;
    if (KeyDown(s, VK_SHIFT)) k |= MK_SHIFT;
    if (KeyDown(s, VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

void MouseInput(UserState& s, UINT msg, int button) {
    const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
    Window* t = nullptr;
    LRESULT hit = HTCLIENT;
    if (s.wm.capture) {
        t = s.Find(s.wm.capture);
        if (!t) s.wm.capture = 0;
    }
    if (!t) {
        t = WindowAt(s, s.queue.cursorX, s.queue.cursorY, &hit);
        if (!t) return;  // over the desktop
        const HWND h = t->hwnd;
        if (!t->Enabled()) {
            if (down) MessageBeep(0);
            return;
        }
        SendTo(t, WM_SETCURSOR, h, MAKELONG(hit, msg));
        if ((t = s.Find(h)) == nullptr) return;
        const HWND top = Sys().user().TopLevelOf(h);
        if (down && top != s.wm.active) {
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
        const uint32_t now = s.sys.Now();
        const bool dbl = (t->cls->style & CS_DBLCLKS) && s.queue.press.hwnd == t->hwnd &&
                         s.queue.press.button == button &&
                         now - s.queue.press.time <= kDoubleClickMs &&
                         std::abs(s.queue.cursorX - s.queue.press.x) * 2 <= kDoubleClickCx &&
                         std::abs(s.queue.cursorY - s.queue.press.y) * 2 <= kDoubleClickCy;
        if (dbl) {
            msg = static_cast<UINT>(msg + 2);  // xBUTTONDOWN + 2 is xBUTTONDBLCLK
            s.queue.press.hwnd = 0;
            s.queue.press.button = -1;
        } else {
            s.queue.press.hwnd = t->hwnd;
            s.queue.press.button = button;
            s.queue.press.time = now;
            s.queue.press.x = s.queue.cursorX;
            s.queue.press.y = s.queue.cursorY;
        }
    }
    const int cx = s.queue.cursorX - t->client.left, cy = s.queue.cursorY - t->client.top;
    s.queue.posted.push_back(MakeMsg(s, t->hwnd, msg, MouseKeys(s), MAKELONG(cx, cy)));
}

void KeyInput(UserState& s, const InputEvent& e) {
    const bool down = e.type == InputEvent::Type::KeyDown;
    const int vk = e.vk & 0xFF;
    const bool wasDown = KeyDown(s, vk);
    SetKey(s, vk, down);
    const bool alt = KeyDown(s, VK_MENU) || (vk == VK_MENU && !down);
    const bool ctrl = KeyDown(s, VK_CONTROL);
    if (vk == VK_ESCAPE && down && ctrl && !alt) {
        // Ctrl+Esc is the system's task-list key: the active window gets the task-list
        // command in its place, never the Escape (so a dialog does not take it for Cancel).
        if (s.wm.active && s.Find(s.wm.active))
            s.queue.posted.push_back(MakeMsg(s, s.wm.active, WM_SYSCOMMAND, SC_TASKLIST, 0));
        return;
    }
    HWND target = s.wm.focus;
    bool sys = (alt && !ctrl) || vk == VK_F10;
    if (!target) {
        // Without a focus the active window gets the keys, as system keys.
        target = s.wm.active;
        sys = true;
    }
    if (!s.Find(target)) return;
    UINT msg = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    DWORD lp = 1;
    if (alt) lp |= 1u << 29;
    if (wasDown) lp |= 1u << 30;
    if (!down) lp |= (1u << 30) | (1u << 31);
    MSG m = MakeMsg(s, target, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp));
    s.queue.posted.push_back(m);
    if (down && e.ch) {
        s.queue.translations.push_back({m, e.ch});
        if (s.queue.translations.size() > kTranslationsKept) s.queue.translations.pop_front();
    }
}

}  // namespace

bool ConvertNextInput(UserState& s) {
    if (s.queue.input.empty()) return false;
    const InputEvent e = s.queue.input.front();
    s.queue.input.pop_front();
    const bool isKey = e.type == InputEvent::Type::KeyDown || e.type == InputEvent::Type::KeyUp;
    // The modifier flags carried by every event keep the key state of Shift, Ctrl and Alt.
    if (!isKey || e.vk != VK_SHIFT) SetKey(s, VK_SHIFT, e.shift);
    if (!isKey || e.vk != VK_CONTROL) SetKey(s, VK_CONTROL, e.ctrl);
    if (!isKey || e.vk != VK_MENU) SetKey(s, VK_MENU, e.alt);
    if (isKey) {
        KeyInput(s, e);
        return true;
    }
    const int w = s.sys.config().screenWidth, h = s.sys.config().screenHeight;
    s.queue.cursorX = std::clamp<int>(e.x, 0, std::max(0, w - 1));
    s.queue.cursorY = std::clamp<int>(e.y, 0, std::max(0, h - 1));
    static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    const int b = std::min<int>(e.button, 2);
    switch (e.type) {
        case InputEvent::Type::MouseMove:
            MouseInput(s, WM_MOUSEMOVE, -1);
            break;
        case InputEvent::Type::ButtonDown:
            SetKey(s, kVk[b], true);
            MouseInput(s, kDown[b], b);
            break;
        case InputEvent::Type::ButtonUp:
            SetKey(s, kVk[b], false);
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
    s.queue.posted.push_back(MakeMsg(s, hWnd, msg, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(SHORT nExitCode) {
    auto& s = CurrentUserState();
    s.queue.quit = true;
    s.queue.quitCode = nExitCode;
}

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
            for (const auto& e : events) s.queue.input.push_back(e);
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
    for (auto it = s.queue.translations.begin(); it != s.queue.translations.end(); ++it) {
        const MSG& m = it->msg;
        if (m.hwnd != lpMsg->hwnd || m.message != lpMsg->message || m.wParam != lpMsg->wParam ||
            m.lParam != lpMsg->lParam || m.time != lpMsg->time)
            continue;
        const uint8_t ch = it->ch;
        s.queue.translations.erase(it);
        const UINT charMsg = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        s.queue.posted.push_back(MakeMsg(s, lpMsg->hwnd, charMsg, ch, lpMsg->lParam));
        return TRUE;
    }
    return FALSE;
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

DWORD GetMessagePos(void) { return CurrentUserState().queue.lastPos; }
LONG GetMessageTime(void) { return CurrentUserState().queue.lastTime; }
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
    lpPoint->x = static_cast<SHORT>(s.queue.cursorX);
    lpPoint->y = static_cast<SHORT>(s.queue.cursorY);
}

void SetCursorPos(SHORT x, SHORT y) {
    auto& s = CurrentUserState();
    const int w = s.sys.config().screenWidth, h = s.sys.config().screenHeight;
    s.queue.cursorX = std::clamp<int>(x, 0, std::max(0, w - 1));
    s.queue.cursorY = std::clamp<int>(y, 0, std::max(0, h - 1));
}

SHORT GetKeyState(SHORT nVirtKey) {
    const uint8_t k = CurrentUserState().queue.keys[static_cast<size_t>(nVirtKey & 0xFF)];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}
