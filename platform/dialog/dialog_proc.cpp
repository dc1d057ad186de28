// dialog_proc.cpp — the dialog window procedure: the dialog procedure first, then the default
// dialog handling for what it leaves (DefDlgProc): Close as Cancel, the default button,
// WM_NEXTDLGCTL, focus kept across activation, the white background.
#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "user/user.h"

namespace zp {

namespace {

bool IsPushButton(HWND hwnd) {
    return (DlgCode(hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Draws a push button with or without the heavy default border.
void SetPushLook(HWND button, bool asDefault) {
    UINT code = DlgCode(button);
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) return;
    bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (isDefault != asDefault)
        SendMessage(button, BM_SETSTYLE, asDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

bool InDialog(HWND dlg, HWND w) { return w && (w == dlg || Sys().user().IsDescendant(dlg, w)); }

}  // namespace

UINT DlgCode(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return 0;
    return static_cast<UINT>(SendMessage(hwnd, WM_GETDLGCODE, 0, 0));
}

BOOL CallDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    DialogState* st = DialogStateOf(dlg);
    if (!st) return FALSE;
    if (!st->proc && !st->native) return FALSE;
    ++st->inProc;
    BOOL r;
    if (st->proc) {
        r = CallDlgProc(st->proc, dlg, msg, wp, lp);
    } else {
        NativeDlgProc fn = st->native;  // the state may go away while it runs
        r = fn(dlg, msg, wp, lp);
    }
    if (DialogState* after = DialogStateOf(dlg)) --after->inProc;
    return r;
}

void UpdateDefaultLook(HWND dlg, HWND focus) {
    DialogState* st = DialogStateOf(dlg);
    if (!st) return;
    const bool focusIsPush =
        focus && focus != dlg && GetParent(focus) == dlg && IsPushButton(focus);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (focusIsPush)
            SetPushLook(c, c == focus);
        else
            SetPushLook(c, st->defId != 0 && GetWindowWord(c, GWW_ID) == st->defId);
    }
}

void SetDefaultId(HWND dlg, WORD id) {
    DialogState* st = DialogStateOf(dlg);
    if (!st) return;
    WORD old = st->defId;
    st->defId = id;
    if (old && old != id)
        if (HWND b = GetDlgItem(dlg, static_cast<SHORT>(old))) SetPushLook(b, false);
    if (HWND b = GetDlgItem(dlg, static_cast<SHORT>(id))) SetPushLook(b, true);
}

void FocusDialogControl(HWND dlg, HWND ctl, bool selectAll) {
    if (!ctl || !IsWindow(ctl)) return;
    if (DialogState* st = DialogStateOf(dlg)) st->savedFocus = ctl;
    SetFocus(ctl);
    if (selectAll && (DlgCode(ctl) & DLGC_HASSETSEL))
        SendMessage(ctl, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    UpdateDefaultLook(dlg, GetFocus());
}

void RestoreDialogFocus(HWND dlg) {
    DialogState* st = DialogStateOf(dlg);
    if (!st) return;
    HWND f = st->savedFocus;
    if (!f || !IsWindow(f) || !Sys().user().IsDescendant(dlg, f) ||
        (StyleOf(f) & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) {
        f = GetNextDlgTabItem(dlg, 0, FALSE);
    }
    if (f) {
        st->savedFocus = f;
        SetFocus(f);
        UpdateDefaultLook(dlg, f);
    } else if (GetFocus() != dlg) {
        // Nothing in it can take the focus: the dialog takes it, so its keys still arrive as
        // keys of the dialog (Escape, Enter).
        SetFocus(dlg);
    }
}

LRESULT DialogDefault(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    DialogState* st = DialogStateOf(dlg);
    if (!st) return DefWindowProc(dlg, msg, wp, lp);
    switch (msg) {
        case WM_CLOSE: {
            // Close means Cancel: from the Cancel button when there is one; a disabled Cancel
            // button only beeps.
            HWND cancel = GetDlgItem(dlg, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            SendMessage(dlg, WM_COMMAND, IDCANCEL, MAKELONG(cancel, BN_CLICKED));
            return 0;
        }
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(dlg, &r);
            FillSolid(static_cast<HDC>(wp), r.left, r.top, r.right, r.bottom,
                      GetSysColor(COLOR_WINDOW));
            return 1;
        }
        case WM_ACTIVATE:
            if (wp != WA_INACTIVE) RestoreDialogFocus(dlg);
            return 0;
        case WM_SETFOCUS:
            RestoreDialogFocus(dlg);
            return 0;
        case WM_SETFONT:
            st->font = static_cast<HFONT>(wp);
            return 0;
        case WM_GETFONT:
            return st->font;
        case WM_GETDLGCODE:
            return 0;
        case DM_GETDEFID:
            return st->defId ? MAKELONG(st->defId, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            SetDefaultId(dlg, static_cast<WORD>(wp));
            return TRUE;
        case WM_NEXTDLGCTL: {
            HWND target;
            if (LOWORD(lp))
                target = static_cast<HWND>(wp);
            else
                target = GetNextDlgTabItem(dlg, GetFocus(), wp != 0);
            if (target && InDialog(dlg, target) && target != dlg)
                FocusDialogControl(dlg, target, true);
            return 0;
        }
        case WM_COMMAND:
            return 0;
        default:
            return DefWindowProc(dlg, msg, wp, lp);
    }
}

LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    DialogState* st = DialogStateOf(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wp, lp);
    if (msg == WM_ACTIVATE && wp == WA_INACTIVE) {
        // Remember where the focus was, whatever the procedure does with the notice.
        HWND f = GetFocus();
        if (f && Sys().user().IsDescendant(hwnd, f)) st->savedFocus = f;
    }
    BOOL handled = CallDialogProc(hwnd, msg, wp, lp);
    if (handled) {
        // A handled message answers 0, except WM_INITDIALOG, whose answer is the procedure's.
        // So a handled WM_NCACTIVATE(FALSE) refuses the deactivation and keeps the caption.
        return msg == WM_INITDIALOG ? handled : 0;
    }
    if (!IsWindow(hwnd)) return 0;
    return DialogDefault(hwnd, msg, wp, lp);
}

}  // namespace zp

// The dialog class's procedure. Called from inside the dialog's own procedure it gives the
// default handling alone, so that a procedure that hands messages on does not call itself.
LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    zp::DialogState* st = zp::DialogStateOf(hDlg);
    if (!st) {
        zp::Sys().trace().Diag("DefDlgProc: 0x%04X is not a dialog", hDlg);
        return DefWindowProc(hDlg, msg, wParam, lParam);
    }
    if (st->inProc > 0) return zp::DialogDefault(hDlg, msg, wParam, lParam);
    return zp::DialogWndProc(hDlg, msg, wParam, lParam);
}
