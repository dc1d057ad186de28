// misc.cpp — system metrics, rectangles, system menus, registered messages, the
// message beep and the entries of other modules (the pen extensions).
#include <algorithm>

#include "kernel/text.h"
#include "user/user_state.h"

namespace zp {
namespace {

// The system menu every window with WS_SYSMENU starts with; what the window cannot do is
// greyed.
std::unique_ptr<Menu> DefaultSystemMenu(const Window& w) {
    auto m = std::make_unique<Menu>();
    // A child window gets Minimize and Maximize greyed whatever its style says, because on a child
    // the same two style bits mean WS_GROUP and WS_TABSTOP.
    const bool top = !w.IsChild();
    const UINT g = MF_GRAYED, on = 0;
    m->items = {
        {SC_RESTORE, g, "&Restore"},
        {SC_MOVE, 0, "&Move"},
        {SC_SIZE, (w.style & WS_THICKFRAME) ? on : g, "&Size"},
        {SC_MINIMIZE, top && (w.style & WS_MINIMIZEBOX) ? on : g, "Mi&nimize"},
        {SC_MAXIMIZE, top && (w.style & WS_MAXIMIZEBOX) ? on : g, "Ma&ximize"},
        {SC_CLOSE, 0, "&Close\tAlt+F4"},
        {SC_TASKLIST, 0, "S&witch To...\tCtrl+Esc"},
    };
    return m;
}

// The id is read as an index when flags holds MF_BYPOSITION, otherwise as a command id;
// MF_BYCOMMAND is 0, so leaving both out also means by id. In the default menu position 1 is Move.
// The result points into m.items, so it holds only while the menu lives and its items are not
// added to or removed.
MenuItem* FindItem(Menu& m, UINT id, UINT flags) {
    if (flags & MF_BYPOSITION) return id < m.items.size() ? &m.items[id] : nullptr;
    for (auto& it : m.items)
        if (it.id == id) return &it;
    return nullptr;
}

}  // namespace

// Answers from the window's own copy when GetSystemMenu has made one, otherwise from a default
// menu built from the present style. A copy keeps the greying it was made with plus later
// EnableMenuItem changes, so a style change after that shows only in the default.
bool User::SystemCommandGrayed(HWND hwnd, UINT cmd) const {
    auto& s = *s_;
    const Window* w = s.Find(hwnd);
    if (!w || !(w->style & WS_SYSMENU)) return false;
    // Owns the temporary default menu; it has to outlive m and it, which point into it.
    std::unique_ptr<Menu> def;
    Menu* m = nullptr;
    if (w->sysMenu) m = s.wm.menus.Find(w->sysMenu);
    if (!m) {
        def = DefaultSystemMenu(*w);
        m = def.get();
    }
    const MenuItem* it = FindItem(*m, cmd, MF_BYCOMMAND);
    // A command that is not in the menu counts as not greyed.
    return it && (it->flags & (MF_GRAYED | MF_DISABLED));
}

}  // namespace zp

using namespace zp;

// The screen size comes from the configuration and the other sizes are fixed; an index without a
// case gives 0.
SHORT GetSystemMetrics(SHORT nIndex) {
    const auto& s = CurrentUserState();
    switch (nIndex) {
        case SM_CXSCREEN:
            return static_cast<SHORT>(s.sys.config().screenWidth);
        case SM_CYSCREEN:
            return static_cast<SHORT>(s.sys.config().screenHeight);
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 17;
        case SM_CYCAPTION:
            return 20;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CYMENU:
            return 18;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_PENWINDOWS:
            // The value is the handle that GetProcAddress compares hModule with, so a program can
            // pass this metric straight on to it.
            return static_cast<SHORT>(s.wm.penModule);
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- rectangles
BOOL PtInRect(const RECT FAR* lpRect, POINT pt) {
    if (!lpRect) {
        CurrentUserState().sys.trace().Diag("PtInRect: null rectangle");
        return FALSE;
    }
    // The right and bottom edges lie outside: {0, 0, 10, 10} holds (9, 9) but not (10, 9). An
    // empty rectangle therefore holds no point.
    return pt.x >= lpRect->left && pt.x < lpRect->right && pt.y >= lpRect->top &&
           pt.y < lpRect->bottom;
}

void CopyRect(LPRECT lpDst, const RECT FAR* lpSrc) {
    // With either pointer null the destination keeps its old contents.
    if (!lpDst || !lpSrc) {
        CurrentUserState().sys.trace().Diag("CopyRect: null rectangle");
        return;
    }
    *lpDst = *lpSrc;
}

void SetRect(LPRECT lpRect, SHORT left, SHORT top, SHORT right, SHORT bottom) {
    if (!lpRect) {
        CurrentUserState().sys.trace().Diag("SetRect: null rectangle");
        return;
    }
    *lpRect = RECT{left, top, right, bottom};
}

BOOL IsRectEmpty(const RECT FAR* lpRect) {
    if (!lpRect) {
        CurrentUserState().sys.trace().Diag("IsRectEmpty: null rectangle");
        return TRUE;
    }
    // Zero or negative extent in one direction is enough: {5, 0, 5, 9} is empty although it is 9
    // high.
    return lpRect->right <= lpRect->left || lpRect->bottom <= lpRect->top;
}

// ---------------------------------------------------------------- system menus
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "GetSystemMenu");
    if (!w) return 0;
    // Reverting drops the window's copy, so later questions fall back to the default menu. It
    // gives 0 whether or not there was a copy.
    if (bRevert) {
        if (w->sysMenu) {
            s.wm.menus.Free(s.sys.handles(), w->sysMenu);
            // Cleared along with the free, or the window would go on naming a handle that is gone.
            w->sysMenu = 0;
        }
        return 0;
    }
    if (!(w->style & WS_SYSMENU)) return 0;
    // The copy is made at the first request and kept, so later calls give the same handle and see
    // earlier changes.
    if (!w->sysMenu) {
        w->sysMenu = s.wm.menus.Add(s.sys.handles(), DefaultSystemMenu(*w));
        if (!w->sysMenu) {
            s.sys.trace().Diag("GetSystemMenu: no free handle");
            return 0;
        }
    }
    return w->sysMenu;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    auto& s = CurrentUserState();
    Menu* m = s.sys.handles().Get<Menu>(hMenu, Kind::Menu);
    if (!m) {
        s.sys.trace().Diag("EnableMenuItem: 0x%04X is not a menu", hMenu);
        return -1;
    }
    // uEnable does two jobs: its MF_BYPOSITION bit says how the item is looked up, and its grey
    // and disable bits are the new state.
    MenuItem* it = FindItem(*m, uIDEnableItem, uEnable);
    if (!it) return -1;
    const UINT mask = MF_GRAYED | MF_DISABLED;
    const UINT prev = it->flags & mask;
    // Only the two state bits are replaced. An item with MF_GRAYED that is enabled with 0 ends
    // with both bits clear, and the call returns MF_GRAYED; -1 is kept for a bad menu or item.
    it->flags = (it->flags & ~mask) | (uEnable & mask);
    return static_cast<BOOL>(prev);
}

// ---------------------------------------------------------------- messages, beep, modules
UINT RegisterWindowMessage(LPCSTR lpString) {
    auto& s = CurrentUserState();
    if (!lpString || !*lpString) return 0;
    // The upper-cased key makes names that differ only in letter case share one message number.
    const std::string key = AnsiUpperText(lpString);
    return s.messageNames.Register(key);  // 0 once the range 0xC000..0xFFFF is used up
}

void MessageBeep(UINT) { CurrentUserState().sys.trace().Line("beep"); }

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    auto& s = CurrentUserState();
    if (!s.sys.handles().IsKind(hModule, Kind::Module) &&
        !s.sys.handles().IsKind(hModule, Kind::Instance)) {
        s.sys.trace().Diag("GetProcAddress: 0x%04X is not a module", hModule);
        return nullptr;
    }
    // An ordinal arrives as a small integer in the pointer, so this test must come before the name
    // is compared as text.
    if (!lpProcName || IS_INTRESOURCE(lpProcName)) return nullptr;  // by ordinal: none known
    // The first test keeps a zero penModule, meaning no pen module, from matching.
    if (s.wm.penModule && hModule == s.wm.penModule &&
        AnsiEqualNoCase(lpProcName, "RegisterPenApp")) {
        return MakeForeignEntry("RegisterPenApp", [](WORD /*flags*/, WORD reg) -> LONG {
            Sys().trace().Line("pen register %d", reg ? 1 : 0);
            return 0;
        });
    }
    return nullptr;
}
