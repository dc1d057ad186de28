// dialog_keys.cpp — the dialog's keyboard interface (IsDialogMessage) and the tab and group
// order of its controls.
//
// Keys a control does not claim through WM_GETDLGCODE: Tab / Shift+Tab go through the
// visible, enabled WS_TABSTOP controls in template order, wrapping; arrows move inside a group
// (a WS_GROUP control up to the next one); Enter presses the focused push button, else the
// default button, else IDOK; Escape presses Cancel; a mnemonic letter (with Alt, or alone on a
// control that takes no characters) on a label moves to the next tab stop after it and on a
// button clicks it. F1 is not the dialog's: the message-filter hook sees it first.
#include <string>
#include <vector>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "kernel/text.h"
#include "user/user.h"

namespace zp {

namespace {

std::vector<HWND> Children(HWND dlg) {
    std::vector<HWND> v;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
    return v;
}

// Visible and enabled by its own style: a dialog that is still hidden has usable controls.
bool Usable(HWND c) { return (StyleOf(c) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }
bool IsTabStop(HWND c) { return Usable(c) && (StyleOf(c) & WS_TABSTOP); }

// The direct child of dlg that contains w (w itself when it is one), or 0.
HWND ChildOf(HWND dlg, HWND w) {
    while (w && IsWindow(w)) {
        HWND p = GetParent(w);
        if (p == dlg) return w;
        if (!(StyleOf(w) & WS_CHILD)) return 0;
        w = p;
    }
    return 0;
}

// The letter after the first single '&' of a label, lower-cased; 0 when none.
char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(AnsiLowerByte(static_cast<uint8_t>(text[i + 1])));
    }
    return 0;
}

std::string TextOf(HWND c) {
    char buf[256];
    int n = GetWindowText(c, buf, sizeof buf);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void SendCommand(HWND dlg, WORD id, HWND ctl) {
    SendMessage(dlg, WM_COMMAND, id, MAKELONG(ctl, BN_CLICKED));
}

void PressEnter(HWND dlg) {
    HWND focus = GetFocus();
    WORD id;
    HWND ctl;
    if (focus && ChildOf(dlg, focus) == focus &&
        (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        ctl = focus;
        id = GetWindowWord(focus, GWW_ID);
    } else {
        LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
        id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : static_cast<WORD>(IDOK);
        ctl = GetDlgItem(dlg, static_cast<SHORT>(id));
    }
    if (ctl && !IsWindowEnabled(ctl)) {
        MessageBeep(0);
        return;
    }
    SendCommand(dlg, id, ctl);
}

void PressEscape(HWND dlg) {
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    SendCommand(dlg, IDCANCEL, cancel);
}

// Looks for a control whose label carries ch as its mnemonic, starting after the focus and
// wrapping, and acts on it. False when there is none.
bool Mnemonic(HWND dlg, char ch) {
    ch = static_cast<char>(AnsiLowerByte(static_cast<uint8_t>(ch)));
    if (!ch || ch == ' ') return false;
    std::vector<HWND> kids = Children(dlg);
    if (kids.empty()) return false;
    size_t start = 0;
    if (HWND f = ChildOf(dlg, GetFocus()))
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i] == f) start = i + 1;
    for (size_t n = 0; n < kids.size(); ++n) {
        size_t i = (start + n) % kids.size();
        HWND c = kids[i];
        if (!Usable(c)) continue;
        UINT code = DlgCode(c);
        bool isStatic = (code & DLGC_STATIC) != 0;
        bool isButton = (code & DLGC_BUTTON) != 0;
        if (!isStatic && !isButton) continue;
        if (isStatic && (StyleOf(c) & 0x0F) == SS_ICON) continue;
        if (isStatic && ControlOf(c) && (StyleOf(c) & SS_NOPREFIX)) continue;
        if (MnemonicOf(TextOf(c)) != ch) continue;
        if (isStatic) {
            // A label hands the focus to the next tab stop after it.
            for (size_t k = i + 1; k < kids.size(); ++k) {
                if (IsTabStop(kids[k])) {
                    FocusDialogControl(dlg, kids[k], true);
                    return true;
                }
            }
            return true;
        }
        if (!ClickButton(c)) SendCommand(dlg, GetWindowWord(c, GWW_ID), c);
        return true;
    }
    return false;
}

}  // namespace

}  // namespace zp

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg)) {
        zp::Sys().trace().Diag("GetNextDlgTabItem: bad window 0x%04X", hDlg);
        return 0;
    }
    std::vector<HWND> kids = zp::Children(hDlg);
    const size_t n = kids.size();
    if (n == 0) return 0;
    HWND from = zp::ChildOf(hDlg, hCtl);
    size_t pos = n;  // none: start before the first (or after the last)
    for (size_t i = 0; i < n; ++i)
        if (kids[i] == from) pos = i;
    for (size_t step = 1; step <= n; ++step) {
        size_t i;
        if (pos == n)
            i = bPrevious ? n - step : step - 1;
        else
            i = bPrevious ? (pos + n - step) % n : (pos + step) % n;
        if (zp::IsTabStop(kids[i])) return kids[i];
    }
    return from;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg)) {
        zp::Sys().trace().Diag("GetNextDlgGroupItem: bad window 0x%04X", hDlg);
        return 0;
    }
    std::vector<HWND> kids = zp::Children(hDlg);
    HWND from = zp::ChildOf(hDlg, hCtl);
    size_t pos = kids.size();
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == from) pos = i;
    if (pos == kids.size()) return 0;
    // The group: from the nearest WS_GROUP control at or before pos to the next one.
    size_t first = pos;
    while (first > 0 && !(zp::StyleOf(kids[first]) & WS_GROUP)) --first;
    size_t last = pos + 1;
    while (last < kids.size() && !(zp::StyleOf(kids[last]) & WS_GROUP)) ++last;
    const size_t len = last - first;
    for (size_t step = 1; step < len; ++step) {
        size_t off = pos - first;
        size_t i = first + (bPrevious ? (off + len - step) % len : (off + step) % len);
        if (zp::Usable(kids[i]) && !(zp::DlgCode(kids[i]) & DLGC_STATIC)) return kids[i];
    }
    return from;
}

BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg) {
    using namespace zp;
    if (!lpMsg || !IsWindow(hDlg)) return FALSE;
    HWND target = lpMsg->hwnd;
    if (!target || (target != hDlg && !Sys().user().IsDescendant(hDlg, target))) return FALSE;
    const UINT code = target != hDlg ? DlgCode(target) : 0;
    switch (lpMsg->message) {
        case WM_KEYDOWN:
            if (code & DLGC_WANTALLKEYS) break;
            switch (lpMsg->wParam) {
                case VK_TAB: {
                    if (code & DLGC_WANTTAB) break;
                    bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                    HWND next = GetNextDlgTabItem(hDlg, GetFocus(), back);
                    if (next) FocusDialogControl(hDlg, next, true);
                    return TRUE;
                }
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
                    HWND f = GetFocus();
                    HWND next = f ? GetNextDlgGroupItem(hDlg, f, back) : 0;
                    if (next && next != f) FocusDialogControl(hDlg, next, true);
                    return TRUE;
                }
                case VK_RETURN:
                    PressEnter(hDlg);
                    return TRUE;
                case VK_ESCAPE:
                    PressEscape(hDlg);
                    return TRUE;
                default:
                    break;
            }
            break;
        case WM_CHAR:
            if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
            if (Mnemonic(hDlg, static_cast<char>(lpMsg->wParam))) return TRUE;
            break;
        case WM_SYSCHAR:
            if (Mnemonic(hDlg, static_cast<char>(lpMsg->wParam))) return TRUE;
            break;
        default:
            break;
    }
    TranslateMessage(lpMsg);
    DispatchMessage(lpMsg);
    return TRUE;
}
