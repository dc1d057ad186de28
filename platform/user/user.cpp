// user.cpp — the window manager object: construction, teardown, accounting, lookups, geometry
// helpers, far-pointer tokens and the small accessors other subsystems use.
#include "user/user.h"

#include <algorithm>

#include "gdi/gdi.h"
#include "user/user_state.h"

namespace zp {

// ---------------------------------------------------------------- geometry helpers
IRect Union(const IRect& a, const IRect& b) {
    // An empty rectangle adds nothing, wherever its corners lie; without these tests it would
    // stretch the result towards them.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

std::vector<IRect> Subtract(const IRect& a, const IRect& b) {
    // Cuts away only the overlap and returns up to four pieces that do not overlap each other. The
    // bands above and below take the full width of a, the side pieces only the height of the
    // overlap. Taking {2,3,6,7} from {0,0,10,10} leaves {0,0,10,3}, {0,7,10,10}, {0,3,2,7} and
    // {6,3,10,7}. When b covers a, the result is an empty vector.
    IRect i = Intersect(a, b);
    if (i.Empty()) return {a};
    std::vector<IRect> out;
    if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
    return out;
}

void SubtractAll(std::vector<IRect>& rects, const IRect& b) {
    if (b.Empty()) return;
    std::vector<IRect> out;
    for (const auto& r : rects) {
        auto parts = Subtract(r, b);
        out.insert(out.end(), parts.begin(), parts.end());
    }
    // The new list is built aside and swapped in at the end, since the loop is still reading the
    // old one. One rectangle may become none or as many as four.
    rects = std::move(out);
}

// ---------------------------------------------------------------- lookups

void UserState::NotAWindow(HWND h, const char* caller) const {
    sys.trace().Diag("%s: 0x%04X is not a window", caller, h);
}

// ---------------------------------------------------------------- the object
User::User(System& sys) : s_(std::make_unique<UserState>(sys)) {
    const int width = sys.config().screenWidth, height = sys.config().screenHeight;
    // The pointer starts mid-screen, at 320,240 on a 640 x 480 screen.
    s_->queue.MoveCursor(width / 2, height / 2, width, height);
    // The handle refers to an object held inside the user state, so the destructor has to remove
    // it before that state goes.
    if (sys.config().penExtensions)
        s_->wm.penModule = sys.handles().Add(Kind::Module, &s_->wm.penModuleObject);
}

User::~User() {
    // No messages at teardown: the module may be gone. Drop every handle we gave out.
    auto& s = *s_;
    // Handles and saved bits are released while the windows still exist, because the clear below
    // drops the records that name them.
    for (auto& [h, w] : s.wm.windows) {
        if (w->savedBits) s.sys.gdi().DiscardBits(w->savedBits);
        s.sys.handles().Remove(h);
    }
    s.wm.windows.clear();
    s.wm.menus.FreeAll(s.sys.handles());
    if (s.wm.penModule) s.sys.handles().Remove(s.wm.penModule);
}

void User::Hold(Holdings& h) const {
    const auto& s = *s_;
    // Adds to the counts instead of setting them, so the caller starts the totals and other
    // holders can add theirs.
    h.windows += static_cast<int>(s.wm.windows.size());
    h.timers += static_cast<int>(s.timers.Count());
    h.hooks += static_cast<int>(s.hooks.Count());
    h.procInstances += s.procs.LiveCount();
    h.classes += s.wm.classes.ModuleClasses();
}

bool User::RegisterSystemClass(const WNDCLASS& wc) {
    auto& s = *s_;
    if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc) {
        s.sys.trace().Diag("RegisterSystemClass: bad class record");
        return false;
    }
    return s.wm.classes.Add(wc, wc.lpszClassName, /*system=*/true);
}

void User::SetNonClientPainter(std::function<void(HWND, bool)> painter) {
    s_->wm.ncPainter = std::move(painter);
}

void User::SetDesktopPainter(std::function<void(const RECT&)> painter) {
    s_->wm.desktopPainter = std::move(painter);
}

void User::SetHideWatcher(std::function<void(HWND)> watcher) {
    s_->wm.hideWatcher = std::move(watcher);
}

bool User::SetExtra(HWND hwnd, std::unique_ptr<WindowExtra> extra) {
    Window* w = s_->Get(hwnd, "SetExtra");
    if (!w) return false;
    // The window takes ownership, and whatever extra it had before is destroyed here. On the
    // failure path above, the extra passed in is destroyed with the parameter.
    w->extra = std::move(extra);
    return true;
}

WindowExtra* User::Extra(HWND hwnd) const {
    Window* w = s_->Find(hwnd);
    // The pointer is still owned by the window: it is good only until the next SetExtra or the
    // window's end.
    return w ? w->extra.get() : nullptr;
}

std::string User::Text(HWND hwnd) const {
    Window* w = s_->Find(hwnd);
    return w ? w->text : std::string();
}

bool User::CaptionActive(HWND hwnd) const {
    Window* w = s_->Find(hwnd);
    return w && w->ncActive;
}

HWND User::TopLevelOf(HWND hwnd) const {
    Window* w = s_->Find(hwnd);
    // Climbs only while the window is a child, so a window that is not one ends the walk even if
    // it has a parent. If a parent can't be found, the last window reached is the answer; an
    // unknown hwnd gives 0.
    while (w && w->IsChild() && w->parent) {
        Window* p = s_->Find(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : 0;
}

bool User::IsDescendant(HWND parent, HWND child) const {
    Window* w = s_->Find(child);
    // The walk starts at the child's parent, so a window is not its own descendant.
    while (w && w->IsChild() && w->parent) {
        if (w->parent == parent) return true;
        w = s_->Find(w->parent);
    }
    return false;
}

bool User::SetStyleBits(HWND hwnd, DWORD style) {
    Window* w = s_->Get(hwnd, "SetStyleBits");
    if (!w) return false;
    // These four bits stay as they are whatever the caller passes: a visible child given only
    // WS_BORDER stays a visible child and gains the border.
    const DWORD keep = WS_VISIBLE | WS_DISABLED | WS_CHILD | WS_POPUP;
    w->style = (w->style & keep) | (style & ~keep);
    return true;
}

bool User::IsLiveDlgProc(FARPROC proc) const {
    const ProcRecord* r = proc ? s_->FindProc(proc) : nullptr;
    return r && r->live && r->kind == ProcKind::Dlg;
}

std::string User::ClassName(HWND hwnd) const {
    Window* w = s_->Find(hwnd);
    return w ? w->cls->name : std::string();
}

HWND User::ActiveWindow() const { return s_->wm.owners.Active(); }

static bool FindControl(const UserState& s, const Window* w, SHORT id, POINT* pt) {
    // Searches depth first: a child's whole subtree is tried before its next sibling, and the
    // first match wins. The point is left untouched when nothing matches.
    for (HWND c : w->children) {
        const Window* cw = s.Find(c);
        if (!cw) continue;
        // The cast lets negative ids match the unsigned field: -1 is compared as 0xFFFF.
        if (cw->id == static_cast<WORD>(id)) {
            pt->x = static_cast<SHORT>((cw->window.left + cw->window.right) / 2);
            pt->y = static_cast<SHORT>((cw->window.top + cw->window.bottom) / 2);
            return true;
        }
        if (FindControl(s, cw, id, pt)) return true;
    }
    return false;
}

bool User::ControlCenter(SHORT id, POINT* screenPt) const {
    const Window* w = s_->Find(s_->wm.owners.Active());
    if (!w || !screenPt) return false;
    return FindControl(*s_, w, id, screenPt);
}

POINT User::CursorPos() const {
    return POINT{static_cast<SHORT>(s_->queue.CursorX()), static_cast<SHORT>(s_->queue.CursorY())};
}

HCURSOR User::CurrentCursor() const { return s_->wm.cursor; }

bool User::QuitPosted() const { return s_->queue.QuitPosted(); }

void User::InjectInput(const InputEvent& ev) { s_->queue.Arrive(ev); }

int User::RunUntilIdle() {
    int n = 0;
    MSG m;
    // Messages that the handlers post are taken in the same run, so this returns only once the
    // queue yields nothing more or a quit turns up. The quit is not counted in the result.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Keep the quit for the module's own loop.
            s_->queue.PostQuit(static_cast<SHORT>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- far pointers
FarPtr::FarPtr(const void* p) {
    // A null pointer takes no entry in the table; Resolve answers token 0 with nullptr, without a
    // diagnostic.
    if (!p) return;
    auto& s = CurrentUserState();
    token_ = s.farPointers.Lend(p);
}

FarPtr::~FarPtr() {
    // The table lives in the user state, so HasSys is asked before reaching for it.
    if (token_ && HasSys()) CurrentUserState().farPointers.GiveBack(token_);
}

void* FarPtr::Resolve(LPARAM token) {
    if (token == 0) return nullptr;
    auto& s = CurrentUserState();
    // A token resolves only while the FarPtr that lent it exists, so a receiver must not keep it
    // for later.
    const void* p = s.farPointers.Find(token);
    if (!p) s.sys.trace().Diag("far pointer 0x%08X is not live", static_cast<unsigned>(token));
    // The const given up here was added by the constructor's parameter; a receiver may write
    // through the result only if the lent object is itself writable.
    return const_cast<void*>(p);
}

}  // namespace zp
