// activation.cpp — the active window, the keyboard focus and the mouse capture.
//
// Activation order: the window losing it gets WM_NCACTIVATE(FALSE) and WM_ACTIVATE(WA_INACTIVE);
// then the one gaining it gets WM_NCACTIVATE(TRUE) and WM_ACTIVATE(WA_ACTIVE or
// WA_CLICKACTIVE). A window that answers WM_NCACTIVATE(FALSE) with 0 keeps its caption drawn
// active (DefWindowProc is what records the caption state), but the activation still moves.
//
// There is one task, the module's. WM_ACTIVATEAPP(TRUE) goes to its top-level windows when a
// window becomes active while none was, just before that window's own activation messages;
// WM_ACTIVATEAPP(FALSE) goes to them when the last active window goes away without a
// successor, just after its deactivation messages. A window being destroyed gets neither.
#include <algorithm>
#include <string>

#include "user/user_state.h"

namespace zp {

namespace {

void SendActivateApp(UserState& s, bool on) {
    const std::vector<HWND> tops = s.wm.zorder;
    for (HWND h : tops) {
        Window* w = s.Find(h);
        if (w && !w->destroying) SendTo(w, WM_ACTIVATEAPP, on ? TRUE : FALSE, 0);
    }
}

bool CanActivate(const Window* w) {
    return w && !w->destroying && w->Visible() && w->Enabled() && !w->IsChild();
}

void ChangeFocus(UserState& s, HWND to) {
    if (s.wm.owners.Focus() == to) return;
    const HWND old = s.wm.owners.SetFocus(to);
    if (Window* o = s.Find(old)) SendTo(o, WM_KILLFOCUS, to, 0);
    if (s.wm.owners.Focus() != to) return;  // the kill-focus handler moved it elsewhere
    if (Window* n = s.Find(to)) SendTo(n, WM_SETFOCUS, old, 0);
}

}  // namespace

void Activate(UserState& s, HWND hwnd, WORD how) {
    if (hwnd) {
        hwnd = Sys().user().TopLevelOf(hwnd);
        if (!hwnd) return;
        BringToTop(s, hwnd);
    }
    if (s.wm.owners.Active() == hwnd) return;
    const HWND old = s.wm.owners.SetActive(hwnd);
    if (Window* o = s.Find(old)) {
        const std::string name = o->cls->name;
        if (SendTo(o, WM_NCACTIVATE, FALSE, 0) == 0)
            s.sys.trace().Line("ncactivate refused %s", name.c_str());
        if ((o = s.Find(old)) != nullptr) SendTo(o, WM_ACTIVATE, WA_INACTIVE, MAKELONG(hwnd, 0));
    }
    if (s.wm.owners.Active() != hwnd) return;  // a handler activated something else meanwhile
    if (!hwnd) {
        if (old) SendActivateApp(s, false);
        if (s.wm.owners.Focus() && !s.wm.owners.Active()) ChangeFocus(s, 0);
        return;
    }
    if (!old) SendActivateApp(s, true);
    if (Window* n = s.Find(hwnd); n && s.wm.owners.Active() == hwnd)
        SendTo(n, WM_NCACTIVATE, TRUE, 0);
    if (Window* n = s.Find(hwnd); n && s.wm.owners.Active() == hwnd)
        SendTo(n, WM_ACTIVATE, how, MAKELONG(old, 0));
    // Keys never go to a window of a deactivated tree.
    if (s.wm.owners.Active() == hwnd && s.wm.owners.Focus() &&
        Sys().user().TopLevelOf(s.wm.owners.Focus()) != hwnd)
        ChangeFocus(s, 0);
}

void ActivateNext(UserState& s, HWND leaving) {
    if (s.wm.owners.Active() != leaving) return;
    const Window* l = s.Find(leaving);
    HWND next = 0;
    if (l && l->owner && CanActivate(s.Find(l->owner))) {
        next = l->owner;
    } else {
        for (HWND h : s.wm.zorder) {
            if (h == leaving) continue;
            const Window* w = s.Find(h);
            if (CanActivate(w) && w->owner != leaving) {
                next = h;
                break;
            }
        }
    }
    Activate(s, next, WA_ACTIVE);
}

}  // namespace zp

using namespace zp;

HWND GetActiveWindow(void) { return CurrentUserState().wm.owners.Active(); }

HWND SetActiveWindow(HWND hWnd) {
    auto& s = CurrentUserState();
    const HWND old = s.wm.owners.Active();
    Window* w = s.Get(hWnd, "SetActiveWindow");
    if (!w) return 0;
    const HWND top = Sys().user().TopLevelOf(hWnd);
    Window* t = s.Find(top);
    if (!t || !t->Visible() || !t->Enabled()) return 0;
    Activate(s, top, WA_ACTIVE);
    return old;
}

HWND SetFocus(HWND hWnd) {
    auto& s = CurrentUserState();
    const HWND old = s.wm.owners.Focus();
    if (hWnd == 0) {
        ChangeFocus(s, 0);
        return old;
    }
    Window* w = s.Get(hWnd, "SetFocus");
    if (!w || !w->Enabled() || w->destroying) return 0;
    const HWND top = Sys().user().TopLevelOf(hWnd);
    if (s.wm.owners.Active() != top) {
        const Window* t = s.Find(top);
        if (!t || !t->Enabled()) return 0;
        Activate(s, top, WA_ACTIVE);
        if (!s.Find(hWnd)) return 0;
    }
    ChangeFocus(s, hWnd);
    return old;
}

HWND GetFocus(void) { return CurrentUserState().wm.owners.Focus(); }

HWND SetCapture(HWND hWnd) {
    auto& s = CurrentUserState();
    if (!s.Get(hWnd, "SetCapture")) return 0;
    return s.wm.owners.SetCapture(hWnd);
}

void ReleaseCapture(void) { CurrentUserState().wm.owners.ReleaseCapture(); }

HWND GetCapture(void) { return CurrentUserState().wm.owners.Capture(); }
