// dialog_box.cpp — modal dialog boxes: building a dialog window and its controls from a
// template, WM_INITDIALOG, the modal loop, and EndDialog.
//
// Order of a run, as the old dialog manager did it:
//   1. the font of the template, the dialog units from it, the dialog window (hidden) sized so
//      that its client area is the template's, then each control in template order;
//   2. the owner is disabled (before WM_INITDIALOG, so the procedure already sees it so);
//   3. WM_INITDIALOG, the focus, then the dialog is shown and activated;
//   4. the loop: GetMessage, the message-filter hook, IsDialogMessage, dispatch, until
//      EndDialog has been called and the procedure has returned;
//   5. the owner is enabled again before the dialog is destroyed, so that the activation goes
//      back to it; the font is deleted.
#include <string>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "gdi/gdi.h"
#include "res/resources.h"
#include "user/user.h"

namespace zp {

namespace {

std::string TemplateName(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return std::to_string(LOWORD(reinterpret_cast<uintptr_t>(name)));
    return name ? std::string(name) : std::string();
}

// The template's FONT: points to pixels at 96 dots per inch, rounded; the dialogs of the era
// drew their font bold.
HFONT TemplateFont(const DialogTemplate& tpl) {
    if (tpl.fontPoints <= 0 || tpl.fontFace.empty()) return 0;
    int px = (tpl.fontPoints * 96 + 36) / 72;
    return CreateFont(static_cast<SHORT>(-px), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      VARIABLE_PITCH | FF_SWISS, tpl.fontFace.c_str());
}

bool IsDefPushItem(const DialogItemTemplate& it) {
    return lstrcmpi(it.className.c_str(), kButtonClass) == 0 &&
           (it.style & 0x0F) == BS_DEFPUSHBUTTON;
}

struct Spec {
    const DialogTemplate& tpl;
    HWND owner;
    HINSTANCE inst;
    FARPROC proc;
    NativeDlgProc native;
    std::string traceName;
    SHORT filterCode;
    bool pixels;
};

SHORT RunDialog(System& sys, Spec spec) {
    const DialogTemplate& tpl = spec.tpl;
    HWND owner = 0;
    if (spec.owner) {
        if (!IsWindow(spec.owner)) {
            sys.trace().Diag("DialogBox: bad owner window 0x%04X", spec.owner);
            return -1;
        }
        owner = sys.user().TopLevelOf(spec.owner);
    }

    // 1. font, units, window, controls
    HFONT font = TemplateFont(tpl);
    int bx = 0, by = 0;
    if (!sys.gdi().DialogBaseUnits(font, &bx, &by) || bx <= 0 || by <= 0) {
        bx = 6;
        by = 13;
    }
    auto X = [&](int v) { return spec.pixels ? v : DluToPixelsX(v, bx); };
    auto Y = [&](int v) { return spec.pixels ? v : DluToPixelsY(v, by); };

    DWORD style = (tpl.style | WS_POPUP) & ~(WS_VISIBLE | WS_CHILD | WS_DISABLED);
    DWORD exStyle = (tpl.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    if (tpl.style & DS_SYSMODAL) exStyle |= WS_EX_TOPMOST;
    POINT origin{0, 0};
    if (owner && !(tpl.style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
    const int cx = X(tpl.cx), cy = Y(tpl.cy);
    const int left = origin.x + X(tpl.x), top = origin.y + Y(tpl.y);

    HWND dlg =
        CreateWindowEx(exStyle, kDialogClass, tpl.caption.c_str(), style, static_cast<SHORT>(left),
                       static_cast<SHORT>(top), static_cast<SHORT>(cx), static_cast<SHORT>(cy),
                       owner, 0, spec.inst, nullptr);
    if (!dlg) {
        sys.trace().Diag("DialogBox: the dialog window of %s could not be made",
                         spec.traceName.c_str());
        if (font) DeleteObject(font);
        return -1;
    }
    // The template gives the client area; the frame and caption come around it.
    RECT wr, cr;
    GetWindowRect(dlg, &wr);
    GetClientRect(dlg, &cr);
    POINT co{0, 0};
    ClientToScreen(dlg, &co);
    const int frameLeft = co.x - wr.left, frameTop = co.y - wr.top;
    const int extraW = (wr.right - wr.left) - cr.right, extraH = (wr.bottom - wr.top) - cr.bottom;
    MoveWindow(dlg, static_cast<SHORT>(left - frameLeft), static_cast<SHORT>(top - frameTop),
               static_cast<SHORT>(cx + extraW), static_cast<SHORT>(cy + extraH), FALSE);

    ModalRun run;
    {
        auto st = std::make_unique<DialogState>();
        st->proc = spec.proc;
        st->native = std::move(spec.native);
        st->owner = owner;
        st->run = &run;
        sys.user().SetExtra(dlg, std::move(st));
    }
    if (font) SendMessage(dlg, WM_SETFONT, font, FALSE);
    WORD defId = 0;
    for (const DialogItemTemplate& it : tpl.items) {
        DWORD cs = (it.style | WS_CHILD) & ~WS_POPUP;
        HWND c = CreateWindowEx(0, it.className.c_str(), it.text.c_str(), cs,
                                static_cast<SHORT>(X(it.x)), static_cast<SHORT>(Y(it.y)),
                                static_cast<SHORT>(X(it.cx)), static_cast<SHORT>(Y(it.cy)), dlg,
                                static_cast<HMENU>(static_cast<WORD>(it.id)), spec.inst, nullptr);
        if (!c) {
            sys.trace().Diag("DialogBox: control %d of class \"%s\" in %s could not be made", it.id,
                             it.className.c_str(), spec.traceName.c_str());
            DestroyWindow(dlg);
            if (font) DeleteObject(font);
            return -1;
        }
        if (font) SendMessage(c, WM_SETFONT, font, FALSE);
        if (!defId && IsDefPushItem(it)) defId = static_cast<WORD>(it.id);
    }
    if (DialogState* st = DialogStateOf(dlg)) st->defId = defId;

    // 2. the owner
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);

    // 3. WM_INITDIALOG, focus, show, activate
    HWND first = GetNextDlgTabItem(dlg, 0, FALSE);
    BOOL focusFirst = CallDialogProc(dlg, WM_INITDIALOG, first, 0);
    if (DialogState* st = DialogStateOf(dlg); st && !run.ended) {
        if (focusFirst) {
            // The procedure may have disabled that control meanwhile.
            if (!first || (StyleOf(first) & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE)
                first = GetNextDlgTabItem(dlg, 0, FALSE);
            st->savedFocus = first;
            if (first) FocusDialogControl(dlg, first, true);
        } else {
            HWND f = GetFocus();
            if (f && sys.user().IsDescendant(dlg, f)) st->savedFocus = f;
        }
        if (!IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
        if (GetActiveWindow() != dlg) SetActiveWindow(dlg);
        HWND f = GetFocus();
        if (DialogStateOf(dlg) && !(f && sys.user().IsDescendant(dlg, f))) RestoreDialogFocus(dlg);
        if (DialogStateOf(dlg)) UpdateDefaultLook(dlg, GetFocus());
    }
    if (!spec.traceName.empty() && IsWindow(dlg)) {
        RECT r;
        GetWindowRect(dlg, &r);
        sys.trace().Line("dialog open %s %s %d,%d,%d,%d", spec.traceName.c_str(),
                         Trace::Quote(sys.user().Text(dlg)).c_str(), r.left, r.top,
                         r.right - r.left, r.bottom - r.top);
    }

    // 4. the modal loop
    SHORT result = 0;
    for (;;) {
        if (run.ended) {
            result = run.result;
            break;
        }
        if (!IsWindow(dlg)) break;  // destroyed under the loop: 0
        MSG msg;
        if (owner && !(tpl.style & DS_NOIDLEMSG) && !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
            SendMessage(owner, WM_ENTERIDLE, static_cast<WPARAM>(spec.filterCode),
                        MAKELONG(dlg, 0));
            if (run.ended || !IsWindow(dlg)) continue;
        }
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The quit message belongs to the loop outside: put it back and end the dialog as
            // not completed. 0, not IDCANCEL: the module reads any nonzero end value as an
            // answer (TRUE from the password prompt opens the saver's gate).
            PostQuitMessage(static_cast<SHORT>(msg.wParam));
            result = 0;
            break;
        }
        if (CallMsgFilter(&msg, spec.filterCode)) continue;
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    // 5. owner back, dialog away
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (DialogState* st = DialogStateOf(dlg)) st->run = nullptr;
    if (IsWindow(dlg)) DestroyWindow(dlg);
    if (owner && IsWindow(owner) && !GetActiveWindow() && IsWindowVisible(owner))
        SetActiveWindow(owner);
    if (font) DeleteObject(font);
    if (!spec.traceName.empty())
        sys.trace().Line("dialog end %s %d", spec.traceName.c_str(), result);
    return result;
}

}  // namespace

DialogState* DialogStateOf(HWND dlg) {
    if (!HasSys() || !dlg) return nullptr;
    return Sys().user().ExtraAs<DialogState>(dlg);
}

HWND DialogOf(HWND hwnd) {
    for (HWND w = hwnd; w && IsWindow(w); w = GetParent(w)) {
        if (DialogStateOf(w)) return w;
        if (!(StyleOf(w) & WS_CHILD)) break;
    }
    return 0;
}

SHORT Dialogs::RunNative(const DialogTemplate& tpl, HWND owner, NativeDlgProc proc,
                         const std::string& traceName, SHORT filterCode, bool pixels) {
    return RunDialog(sys_,
                     Spec{tpl, owner, 0, nullptr, std::move(proc), traceName, filterCode, pixels});
}

}  // namespace zp

SHORT DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, FARPROC proc) {
    zp::System& sys = zp::Sys();
    const std::string id = zp::TemplateName(name);
    if (!sys.handles().IsKind(inst, zp::Kind::Instance)) {
        sys.trace().Diag("DialogBox: bad instance 0x%04X", inst);
        return -1;
    }
    if (!zp::IsLiveDlgProc(proc)) {
        sys.trace().Diag("DialogBox: template %s: not a live dialog procedure instance",
                         id.c_str());
        return -1;
    }
    std::optional<zp::DialogTemplate> tpl = sys.res().FindDialog(name);
    if (!tpl) {
        sys.trace().Diag("DialogBox: no dialog template %s", id.c_str());
        return -1;
    }
    return zp::RunDialog(sys,
                         zp::Spec{*tpl, owner, inst, proc, nullptr, id, MSGF_DIALOGBOX, false});
}

void EndDialog(HWND hDlg, SHORT nResult) {
    zp::DialogState* st = zp::DialogStateOf(hDlg);
    if (!st) {
        zp::Sys().trace().Diag("EndDialog: 0x%04X is not a dialog", hDlg);
        return;
    }
    if (st->run) {
        st->run->ended = true;
        st->run->result = nResult;
    }
}
