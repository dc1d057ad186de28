// procinst.cpp — procedure instances: MakeProcInstance / FreeProcInstance, the two-word call of
// foreign entries, and the typed calls the other subsystems make through instances.
//
// Every instance is a record of the ProcTable (proc_table.h) at a stable address; the FARPROC
// handed out points at the record's thunk. A pointer is only ever looked up, never
// dereferenced, before it is known to be one of ours, so a stray FARPROC gives a diag instead
// of undefined behaviour. Freed records stay in place, marked, so a stale instance is
// recognised as such.
#include <cinttypes>

#include "user/user_state.h"

namespace zp {

const char* ProcKindName(ProcKind k) {
    switch (k) {
        case ProcKind::Wnd:
            return "window";
        case ProcKind::Dlg:
            return "dialog";
        case ProcKind::Timer:
            return "timer";
        case ProcKind::Hook:
            return "hook";
        case ProcKind::Foreign:
            return "foreign";
    }
    return "?";
}

// ---------------------------------------------------------------- the table
FARPROC ProcTable::Add(ProcKind kind, ProcFunction fn) {
    if (records_.size() >= kMaxRecords) return nullptr;
    ProcRecord& r = records_.emplace_back();
    r.thunk.wId = static_cast<WORD>(records_.size());
    r.kind = kind;
    r.fn = std::move(fn);
    index_[&r.thunk] = records_.size() - 1;
    return &r.thunk;
}

FARPROC ProcTable::Foreign(const std::string& name, std::function<LONG(WORD, WORD)> fn) {
    auto it = foreign_.find(name);
    if (it != foreign_.end()) return it->second;
    FARPROC p = Add(ProcKind::Foreign, std::move(fn));
    if (p) foreign_[name] = p;
    return p;
}

FARPROC ProcTable::BySerial(LPARAM serial) {
    if (serial <= 0 || static_cast<size_t>(serial) > records_.size()) return nullptr;
    return &records_[static_cast<size_t>(serial - 1)].thunk;
}

int ProcTable::LiveCount() const {
    int n = 0;
    for (const ProcRecord& r : records_)
        if (r.live && r.kind != ProcKind::Foreign) ++n;
    return n;
}

namespace {

template <class Fn>
FARPROC Make(ProcKind kind, Fn fn, HINSTANCE inst) {
    auto& s = CurrentUserState();
    if (!fn) {
        s.sys.trace().Diag("MakeProcInstance: null procedure");
        return nullptr;
    }
    if (!s.sys.handles().IsKind(inst, Kind::Instance)) {
        s.sys.trace().Diag("MakeProcInstance: 0x%04X is not an instance", inst);
        return nullptr;
    }
    FARPROC p = s.procs.Add(kind, ProcFunction(std::in_place_type<Fn>, fn));
    if (!p) s.sys.trace().Diag("MakeProcInstance: no more instances");
    return p;
}

// The live record behind proc when it is of the wanted kind; nullptr with a diag otherwise.
const ProcRecord* Callable(const tagPROCINSTANCE* proc, ProcKind want, const char* what) {
    auto& s = CurrentUserState();
    if (!proc) {
        s.sys.trace().Diag("%s: null procedure instance", what);
        return nullptr;
    }
    const ProcRecord* r = s.FindProc(proc);
    if (!r) {
        s.sys.trace().Diag("%s: not a procedure instance", what);
        return nullptr;
    }
    if (!r->live) {
        s.sys.trace().Diag("%s: procedure instance %u was freed", what, r->thunk.wId);
        return nullptr;
    }
    if (r->kind != want) {
        s.sys.trace().Diag("%s: procedure instance %u is a %s procedure", what, r->thunk.wId,
                           ProcKindName(r->kind));
        return nullptr;
    }
    return r;
}

}  // namespace

BOOL CallDlgProc(FARPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const ProcRecord* r = Callable(proc, ProcKind::Dlg, "dialog procedure call");
    if (!r) return 0;
    return std::get<DLGPROC>(r->fn)(hwnd, msg, wParam, lParam);
}

LONG CallHookProc(FARPROC proc, SHORT code, WORD wParam, LPMSG msg) {
    const ProcRecord* r = Callable(proc, ProcKind::Hook, "hook call");
    if (!r) return 0;
    return std::get<HOOKPROC>(r->fn)(code, wParam, msg);
}

WORD CallTimerProc(FARPROC proc, HWND hwnd, UINT msg, UINT id, DWORD time) {
    const ProcRecord* r = Callable(proc, ProcKind::Timer, "timer procedure call");
    if (!r) return 0;
    return std::get<TIMERPROC>(r->fn)(hwnd, msg, id, time);
}

LRESULT CallWndProcInstance(FARPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const ProcRecord* r = Callable(proc, ProcKind::Wnd, "window procedure call");
    if (!r) return 0;
    return std::get<WNDPROC>(r->fn)(hwnd, msg, wParam, lParam);
}

}  // namespace zp

using namespace zp;

LONG tagPROCINSTANCE::operator()(WORD a, WORD b) const {
    const ProcRecord* r = Callable(this, ProcKind::Foreign, "two-word call");
    if (!r) return 0;
    return std::get<std::function<LONG(WORD, WORD)>>(r->fn)(a, b);
}

FARPROC MakeProcInstance(WNDPROC lpProc, HINSTANCE hInstance) {
    return Make(ProcKind::Wnd, lpProc, hInstance);
}
FARPROC MakeProcInstance(DLGPROC lpProc, HINSTANCE hInstance) {
    return Make(ProcKind::Dlg, lpProc, hInstance);
}
FARPROC MakeProcInstance(TIMERPROC lpProc, HINSTANCE hInstance) {
    return Make(ProcKind::Timer, lpProc, hInstance);
}
FARPROC MakeProcInstance(HOOKPROC lpProc, HINSTANCE hInstance) {
    return Make(ProcKind::Hook, lpProc, hInstance);
}

void FreeProcInstance(FARPROC lpProc) {
    auto& s = CurrentUserState();
    if (!lpProc) {
        s.sys.trace().Diag("FreeProcInstance: null instance");
        return;
    }
    const ProcRecord* r = s.procs.Find(lpProc);
    if (!r) {
        s.sys.trace().Diag("FreeProcInstance: not a procedure instance");
        return;
    }
    if (r->kind == ProcKind::Foreign) {
        s.sys.trace().Diag("FreeProcInstance: %u is an entry of another module", r->thunk.wId);
        return;
    }
    if (!r->live) {
        s.sys.trace().Diag("FreeProcInstance: %u freed twice", r->thunk.wId);
        return;
    }
    s.procs.MarkFreed(lpProc);
}
