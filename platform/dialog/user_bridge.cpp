// user_bridge.cpp — the two things the dialog manager needs from the window manager that its
// interface does not offer yet: changing a window's style bits (BM_SETSTYLE) and telling a
// live dialog-procedure instance from a freed one (DialogBox fails with -1 for the latter).
// Kept in this one file so that they move to User's interface in one step.
#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "user/user_state.h"

namespace zp {

void SetWindowStyleBits(HWND hwnd, DWORD style) {
    if (Window* w = Sys().user().state().Find(hwnd)) w->style = style;
}

bool IsLiveDlgProc(FARPROC proc) {
    if (!proc) return false;
    const ProcRecord* r = Sys().user().state().FindProc(proc);
    return r && r->live && r->kind == ProcKind::Dlg;
}

}  // namespace zp
