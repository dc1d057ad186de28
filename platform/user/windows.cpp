// windows.cpp — window classes and windows: registration, creation and destruction, the
// window tree and z-order, geometry, showing, moving, enabling, texts and window words.
//
// Sections: non-client geometry, z-order, classes, creation, destruction, showing and moving,
// enabling, queries and window words, texts and coordinates.
#include <algorithm>
#include <cstring>

#include "gdi/gdi.h"
#include "user/user_state.h"

namespace zp {

// ---------------------------------------------------------------- non-client geometry
namespace {

// Creates, shows, moves, enables and destroys the windows of the emulated system and answers
// queries about them, all on the UserState of the current System. Windows live in wm.windows and
// are reached by handle; top-level ones are also ordered in wm.zorder, children in their parent's
// list. Geometry is stored in screen coordinates, so the calls convert to and from the parent's
// client area at their edges. State is changed first and messages are sent around it, and since a
// window procedure may destroy windows, the code looks a handle up again after sending before it
// uses the Window pointer. Destruction runs in stages: hide, pass on activation and input, send
// the messages, then free.
constexpr int kCaption = 20;  // SM_CYCAPTION
constexpr int kDlgFrame = 4;  // SM_CXDLGFRAME, SM_CYDLGFRAME
constexpr int kThickFrame = 4;
constexpr int kBorder = 1;  // SM_CXBORDER

// Derives the client area by taking the frame off every side and the caption off the top. With a
// plain WS_CAPTION style, a window of 10,10,210,110 has f = 1 and cap = 20, which gives a client
// area of 11,31,209,109.
IRect ClientFromWindow(const IRect& wr, DWORD style, DWORD exStyle) {
    int f = 0;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so comparing the masked value with
    // WS_DLGFRAME finds a dialog frame without a border. The tests run in order of precedence: a
    // dialog frame wins over a sizing frame, and that wins over a plain border.
    if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_CAPTION) == WS_DLGFRAME)
        f = kDlgFrame;
    else if (style & WS_THICKFRAME)
        f = kThickFrame;
    else if (style & WS_BORDER)
        f = kBorder;
    // Both bits must be set for a caption; a border or a dialog frame alone adds no caption
    // height.
    const int cap = (style & WS_CAPTION) == WS_CAPTION ? kCaption : 0;
    IRect c{wr.left + f, wr.top + f + cap, wr.right - f, wr.bottom - f};
    // A window smaller than its frame gets an empty client area instead of one with negative size:
    // width 5 with a 4 wide frame would put right at left - 3, and it is raised to left.
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

// Moves a window and all its descendants by the same distance. Every rectangle is in screen
// coordinates, so a child does not follow its parent unless its own rectangles are shifted too. No
// messages are sent.
void ShiftTree(UserState& s, Window* w, int dx, int dy) {
    w->window = w->window.Offset(dx, dy);
    w->client = w->client.Offset(dx, dy);
    if (!w->update.Empty()) w->update = w->update.Offset(dx, dy);
    for (HWND c : w->children)
        if (Window* cw = s.Find(c)) ShiftTree(s, cw, dx, dy);
}

// A window counts as topmost when it or any owner up the chain has WS_EX_TOPMOST, so a dialog
// owned by a topmost window stays in that band with it. The depth limit ends the walk even if the
// chain were to loop.
bool InTopmostBand(const UserState& s, const Window* w) {
    for (int depth = 0; w && depth < 64; ++depth) {
        if (w->exStyle & WS_EX_TOPMOST) return true;
        w = s.Find(w->owner);
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- z-order
void BringToTop(UserState& s, HWND h) {
    // Child windows are not in wm.zorder, so they are left alone here.
    Window* w = s.Find(h);
    if (!w || w->IsChild()) return;
    auto& z = s.wm.zorder;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
    size_t at = 0;
    // An ordinary window goes in just below the leading run of topmost windows. This relies on the
    // topmost band being contiguous at the front of the list, which inserting here preserves.
    if (!InTopmostBand(s, w)) {
        while (at < z.size()) {
            const Window* o = s.Find(z[at]);
            if (!o || !InTopmostBand(s, o)) break;
            ++at;
        }
    }
    z.insert(z.begin() + static_cast<std::ptrdiff_t>(at), h);
    // Owned windows stay above their owner, in the order they had.
    std::vector<HWND> owned;
    // Collected from the bottom up, because each one raised lands above those raised before it.
    // With h owning A and B in the order h, A, C, B, the list is B, A; raising B and then A gives
    // A, B, h, C, so A is still above B. The list is completed first because the recursive calls
    // reorder zorder.
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        const Window* o = s.Find(*it);
        if (o && o->owner == h) owned.push_back(*it);
    }
    for (HWND o : owned) BringToTop(s, o);
}

}  // namespace zp

using namespace zp;

// ---------------------------------------------------------------- classes
namespace {

// Gives string names and integer atoms one key space: atom 32 becomes "#32", the same key as the
// string "#32". Callers reject a null name first, since null would count as an integer here.
std::string ClassKey(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    return name;
}

}  // namespace

BOOL RegisterClass(const WNDCLASS FAR* wc) {
    auto& s = CurrentUserState();
    // The integer test has to come before the look at the first character, because an atom is not
    // an address that can be read.
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName ||
        (!IS_INTRESOURCE(wc->lpszClassName) && !*wc->lpszClassName)) {
        s.sys.trace().Diag("RegisterClass: bad class record");
        return FALSE;
    }
    if (!s.sys.handles().IsKind(wc->hInstance, Kind::Instance)) {
        s.sys.trace().Diag("RegisterClass: 0x%04X is not an instance", wc->hInstance);
        return FALSE;
    }
    return s.wm.classes.Add(*wc, ClassKey(wc->lpszClassName), /*system=*/false) ? TRUE : FALSE;
}

BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance) {
    auto& s = CurrentUserState();
    if (!lpClassName) {
        s.sys.trace().Diag("UnregisterClass: null name");
        return FALSE;
    }
    return s.wm.classes.Remove(ClassKey(lpClassName), hInstance) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- creation
HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                    SHORT x, SHORT y, SHORT nWidth, SHORT nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, LPVOID lpParam) {
    auto& s = CurrentUserState();
    if (!lpClassName) {
        s.sys.trace().Diag("CreateWindowEx: null class name");
        return 0;
    }
    // The shared pointer keeps the class record alive as long as the window refers to it.
    auto cls = s.FindClass(ClassKey(lpClassName), hInstance);
    if (!cls) {
        s.sys.trace().Diag("CreateWindowEx: no class %s",
                           Trace::Quote(ClassKey(lpClassName)).c_str());
        return 0;
    }
    Window* pw = nullptr;
    if (hWndParent) {
        pw = s.Get(hWndParent, "CreateWindowEx");
        if (!pw) return 0;
    }
    if ((dwStyle & WS_CHILD) && !pw) {
        s.sys.trace().Diag("CreateWindowEx: a child window needs a parent");
        return 0;
    }

    auto win = std::make_unique<Window>();
    Window* w = win.get();
    w->cls = cls;
    w->proc = cls->proc;
    w->text = lpWindowName ? lpWindowName : "";
    // The window starts hidden even if WS_VISIBLE was asked for, so the creation messages reach a
    // window that is not yet on screen. ShowWindow at the end sets the bit, with the painting and
    // activation that belong to it.
    w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    int ox = 0, oy = 0;
    // A child's position is relative to its parent's client area: with that area at 100,50, a
    // child at 10,5 is stored at 110,55. For a child, hMenu carries the id and not a menu.
    if (dwStyle & WS_CHILD) {
        w->parent = hWndParent;
        w->id = hMenu;
        ox = pw->client.left;
        oy = pw->client.top;
    } else if (pw) {
        // An owner must be a top-level window, so when a child is given as the parent, the
        // top-level window it belongs to becomes the owner.
        w->owner = Sys().user().TopLevelOf(hWndParent);
    }
    // Negative sizes are taken as 0, which keeps right and bottom from falling before left and
    // top.
    w->window = {ox + x, oy + y, ox + x + std::max<int>(0, nWidth),
                 oy + y + std::max<int>(0, nHeight)};
    w->client = ClientFromWindow(w->window, w->style, w->exStyle);
    w->extraBytes.assign(static_cast<size_t>(cls->cbWndExtra), 0);
    // The handle table gets a plain pointer while the unique_ptr still owns the window. If no
    // handle is free, the return destroys it before any list or count has been touched.
    const HWND h = s.sys.handles().Add(Kind::Window, w);
    if (!h) {
        s.sys.trace().Diag("CreateWindowEx: no free handle");
        return 0;
    }
    w->hwnd = h;
    s.wm.windows.emplace(h, std::move(win));
    // Counted before the first message, so that the decrement in FreeTree matches even when the
    // creation is refused.
    ++cls->windows;
    if (w->IsChild()) {
        pw->children.push_back(h);
    } else {
        // BringToTop takes the handle out again and puts it at the top of its own band, below
        // topmost windows if it is not one of them.
        s.wm.zorder.push_back(h);
        BringToTop(s, h);
        s.sys.trace().Line("window %s %d,%d,%d,%d style=0x%08X exstyle=0x%08X", cls->name.c_str(),
                           w->window.left, w->window.top, w->window.Width(), w->window.Height(),
                           static_cast<unsigned>(dwStyle), static_cast<unsigned>(dwExStyle));
    }

    // These are the caller's values, not the stored ones: x and y are still relative to the
    // parent, and the style still includes WS_VISIBLE.
    CreateParams cp{lpParam,
                    hInstance,
                    hMenu,
                    hWndParent,
                    nHeight,
                    nWidth,
                    y,
                    x,
                    static_cast<LONG>(dwStyle),
                    lpWindowName,
                    lpClassName,
                    dwExStyle};
    {
        // The token must outlive both messages, and the block ends it right after them. A
        // procedure that keeps the LPARAM cannot resolve it later.
        FarPtr token(&cp);
        // The two messages refuse creation differently: WM_NCCREATE with 0, WM_CREATE with -1. In
        // both cases the window already has a handle and is linked into the lists, so it goes
        // through the full DestroyWindow.
        if (!SendTo(w, WM_NCCREATE, 0, token.lParam())) {
            DestroyWindow(h);
            return 0;
        }
        w = s.Find(h);
        if (!w) return 0;
        if (SendTo(w, WM_CREATE, 0, token.lParam()) == -1) {
            DestroyWindow(h);
            return 0;
        }
    }
    w = s.Find(h);
    if (!w) return 0;  // destroyed during its own creation
    SendTo(w, WM_SIZE, 0, MAKELONG(w->client.Width(), w->client.Height()));
    if ((w = s.Find(h)) == nullptr) return 0;
    {
        // A child reports its client origin relative to the parent's client area. A top-level
        // window has parent 0, so the lookup finds nothing and the position stays in screen
        // coordinates.
        const Window* p = s.Find(w->parent);
        const int px = p ? p->client.left : 0, py = p ? p->client.top : 0;
        SendTo(w, WM_MOVE, 0, MAKELONG(w->client.left - px, w->client.top - py));
    }
    if ((w = s.Find(h)) == nullptr) return 0;
    // Tests the caller's style, because the bit was taken out of the stored one above.
    if (dwStyle & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    // Showing can run window procedures as well, so the handle is returned only if the window
    // still exists.
    return s.Find(h) ? h : 0;
}

HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, SHORT x, SHORT y,
                  SHORT nWidth, SHORT nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                  LPVOID lpParam) {
    return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                          hMenu, hInstance, lpParam);
}

// ---------------------------------------------------------------- destruction
namespace {

// Marks the whole subtree before any message goes out. A procedure that calls DestroyWindow on a
// marked window then gets TRUE at once, and the teardown is not started a second time from inside
// itself.
void MarkDestroying(UserState& s, Window* w) {
    w->destroying = true;
    for (HWND c : w->children)
        if (Window* cw = s.Find(c)) MarkDestroying(s, cw);
}

// True when h is root or one of its descendants.
bool Within(HWND root, HWND h) { return h && (h == root || Sys().user().IsDescendant(root, h)); }

// Sends WM_DESTROY from the top down, so a parent hears of it while its children still exist. The
// children are copied because a procedure may change the list during the walk.
void SendDestroy(UserState& s, HWND h) {
    Window* w = s.Find(h);
    if (!w) return;
    SendTo(w, WM_DESTROY, 0, 0);
    if ((w = s.Find(h)) == nullptr) return;
    const std::vector<HWND> kids = w->children;
    for (HWND c : kids) SendDestroy(s, c);
}

// Sends WM_NCDESTROY from the bottom up, the reverse of WM_DESTROY, so it is the last message a
// parent gets after all its children have had theirs.
void SendNcDestroy(UserState& s, HWND h) {
    Window* w = s.Find(h);
    if (!w) return;
    const std::vector<HWND> kids = w->children;
    for (HWND c : kids) SendNcDestroy(s, c);
    if ((w = s.Find(h)) != nullptr) SendTo(w, WM_NCDESTROY, 0, 0);
}

// Removes a subtree from every table without sending messages, children first. The child list is
// copied because each child erases itself from it. The map iterator stays valid through the
// recursion, since erasing other entries of an unordered_map does not affect it.
void FreeTree(UserState& s, HWND h) {
    auto it = s.wm.windows.find(h);
    if (it == s.wm.windows.end()) return;
    Window* w = it->second.get();
    const std::vector<HWND> kids = w->children;
    for (HWND c : kids) FreeTree(s, c);
    s.timers.KillWindow(h);
    DiscardSavedBits(s, w);
    if (w->sysMenu) s.wm.menus.Free(s.sys.handles(), w->sysMenu);
    s.wm.owners.ForgetWindow(h);
    s.queue.ForgetWindow(h);
    if (Window* p = s.Find(w->parent)) {
        auto& ch = p->children;
        ch.erase(std::remove(ch.begin(), ch.end(), h), ch.end());
    }
    s.wm.zorder.erase(std::remove(s.wm.zorder.begin(), s.wm.zorder.end(), h), s.wm.zorder.end());
    // The class is reached through the window, so this has to come before the map entry is erased.
    // Erasing it destroys the Window along with its per-window data, and w must not be used
    // afterwards.
    --w->cls->windows;
    s.sys.handles().Remove(h);
    s.wm.windows.erase(it);
}

}  // namespace

BOOL DestroyWindow(HWND hWnd) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "DestroyWindow");
    if (!w) return FALSE;
    if (w->destroying) return TRUE;  // already on its way
    MarkDestroying(s, w);

    // Owned windows go first, completely.
    std::vector<HWND> owned;
    // Gathered before destroying, because each DestroyWindow call changes zorder.
    for (HWND z : s.wm.zorder)
        if (const Window* o = s.Find(z); o && o->owner == hWnd) owned.push_back(z);
    for (HWND o : owned) DestroyWindow(o);

    // Hidden first: what was below repaints (or gets its saved bits back), and the
    // activation passes on before the window hears of its destruction.
    if ((w = s.Find(hWnd)) == nullptr) return TRUE;
    if (w->Visible()) SetVisible(s, w, false);
    if (s.wm.owners.Active() == hWnd) ActivateNext(s, hWnd);
    // Done while the tree is still intact, because Within walks the parent links to decide whether
    // the focus or capture lies inside this window.
    s.wm.owners.DropFocusAndCaptureWithin([hWnd](HWND h) { return Within(hWnd, h); });

    SendDestroy(s, hWnd);
    SendNcDestroy(s, hWnd);
    FreeTree(s, hWnd);
    return TRUE;
}

// Uses Find and not Get, so asking about a dead handle gives no diag. A window being destroyed
// still counts until FreeTree removes its handle.
BOOL IsWindow(HWND hWnd) { return CurrentUserState().Find(hWnd) != nullptr; }

// ---------------------------------------------------------------- showing and moving
namespace zp {

// Flips WS_VISIBLE and arranges the repainting, and sends no WM_SHOWWINDOW itself; ShowWindow does
// that. When the state already matches, nothing is saved or invalidated.
bool SetVisible(UserState& s, Window* w, bool show) {
    const bool was = w->Visible();
    if (was == show) return was;
    if (show) {
        w->style |= WS_VISIBLE;
        // The screen under the window must be saved before anything of the window is painted, so
        // this comes before the invalidation. Bits left from an earlier showing are dropped first
        // so that their id is not lost.
        if (!w->IsChild() && (w->cls->style & CS_SAVEBITS)) {
            DiscardSavedBits(s, w);
            w->savedBits = s.sys.gdi().SaveBits(ToRECT(w->window));
            w->savedRect = w->window;
        }
        InvalidateScreenArea(s, w, w->window, true, true);
    } else {
        // The watcher is told before the bit is cleared and anything repaints, while the window is
        // still on the screen.
        if (!w->IsChild() && s.wm.hideWatcher) s.wm.hideWatcher(w->hwnd);
        const IRect r = w->window;
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (w->IsChild()) {
            // A child keeps no saved bits; the parent repaints the area, including other children
            // that lie in it.
            if (Window* p = s.Find(w->parent)) InvalidateScreenArea(s, p, r, true, true);
        } else if (w->savedBits && w->savedRect == r) {
            const int id = w->savedBits;
            w->savedBits = 0;
            if (!s.sys.gdi().RestoreBits(id)) UncoverBelow(s, w->hwnd, r);
        } else {
            DiscardSavedBits(s, w);
            UncoverBelow(s, w->hwnd, r);
        }
    }
    return was;
}

void DiscardSavedBits(UserState& s, Window* w) {
    if (!w->savedBits) return;
    s.sys.gdi().DiscardBits(w->savedBits);
    w->savedBits = 0;
}

}  // namespace zp

BOOL ShowWindow(HWND hWnd, SHORT nCmdShow) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "ShowWindow");
    if (!w) return FALSE;
    const bool was = w->Visible();
    const bool show = nCmdShow != SW_HIDE;
    // These two commands show the window but leave the activation where it is.
    const bool activate = show && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINIMIZED;
    if (show != was) {
        // Sent before the bit changes, so the procedure still sees the old visibility.
        SendTo(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if ((w = s.Find(hWnd)) == nullptr) return was;
        SetVisible(s, w, show);
    }
    if (!w->IsChild()) {
        // Runs even when the window was already visible, so SW_SHOW on a visible window still
        // activates it. A disabled window is shown but not activated.
        if (show && activate && w->Enabled())
            Activate(s, hWnd, WA_ACTIVE);
        else if (!show && s.wm.owners.Active() == hWnd)
            ActivateNext(s, hWnd);
    }
    return was ? TRUE : FALSE;
}

void MoveWindow(HWND hWnd, SHORT x, SHORT y, SHORT nWidth, SHORT nHeight, BOOL bRepaint) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "MoveWindow");
    if (!w) return;
    const Window* p = w->IsChild() ? s.Find(w->parent) : nullptr;
    const int ox = p ? p->client.left : 0, oy = p ? p->client.top : 0;
    const IRect old = w->window;
    const IRect oldClient = w->client;
    const IRect nw{ox + x, oy + y, ox + x + std::max<int>(0, nWidth),
                   oy + y + std::max<int>(0, nHeight)};
    // An unchanged rectangle ends the call here: no messages and no repaint, even with bRepaint
    // set.
    if (nw == old) return;
    const bool visible = ReallyVisible(s, w);

    w->window = nw;
    w->client = ClientFromWindow(nw, w->style, w->exStyle);
    // Children follow the shift of the client origin, not the change in size. If the client's left
    // edge goes from 104 to 124, each descendant moves 20 to the right and keeps its place
    // relative to the parent.
    const int dcx = w->client.left - oldClient.left, dcy = w->client.top - oldClient.top;
    // The pending update region moves with the content and is cut to the new client area, since a
    // smaller window may no longer contain all of it.
    if (!w->update.Empty()) w->update = Intersect(w->update.Offset(dcx, dcy), w->client);
    for (HWND c : w->children)
        if (Window* cw = s.Find(c)) ShiftTree(s, cw, dcx, dcy);

    bool repaint = bRepaint != 0;
    if (visible) {
        if (w->IsChild()) {
            // The area left behind is repainted whatever bRepaint says; the flag governs only the
            // window's own new area.
            if (Window* pp = s.Find(w->parent)) InvalidateScreenArea(s, pp, old, true, true);
        } else if (w->savedBits) {
            // The saved screen belongs to the old place: put it back, save the new place.
            const int id = w->savedBits;
            w->savedBits = 0;
            // Restoring comes before saving, because the two places may overlap. In the other
            // order the new copy would contain the window's own old image, and hiding the window
            // would put that back on the screen.
            if (!s.sys.gdi().RestoreBits(id)) UncoverBelow(s, hWnd, old);
            w->savedBits = s.sys.gdi().SaveBits(ToRECT(nw));
            w->savedRect = nw;
            // Restoring the bits has wiped the window's image from the old place, so it must be
            // drawn again even if the caller asked for no repaint.
            repaint = true;
        } else {
            UncoverBelow(s, hWnd, old);
        }
        if (repaint) InvalidateScreenArea(s, w, nw, true, true);
    } else if (w->savedBits) {
        // The window is not on the screen, so bits of the old place are dropped without being
        // restored.
        DiscardSavedBits(s, w);
    }

    if (nw.left != old.left || nw.top != old.top) {
        // The messages go out after all geometry is settled, so the procedure can query the new
        // rectangles. It may also destroy the window, hence the lookup before WM_SIZE.
        SendTo(w, WM_MOVE, 0, MAKELONG(w->client.left - ox, w->client.top - oy));
        if ((w = s.Find(hWnd)) == nullptr) return;
    }
    // The window's outer size decides whether WM_SIZE is sent, but the message carries the client
    // size.
    if (nw.Width() != old.Width() || nw.Height() != old.Height())
        SendTo(w, WM_SIZE, 0, MAKELONG(w->client.Width(), w->client.Height()));
}

// ---------------------------------------------------------------- enabling
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "EnableWindow");
    if (!w) return FALSE;
    const bool wasDisabled = !w->Enabled();
    // WM_ENABLE is sent only on a real change; repeating the current state just returns it.
    if (bEnable && wasDisabled) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
        SendTo(w, WM_ENABLE, TRUE, 0);
    } else if (!bEnable && !wasDisabled) {
        // The bit is set before the focus is taken away, so procedures that run during SetFocus
        // already see the window as disabled.
        w->style |= WS_DISABLED;
        // A disabled window keeps neither the focus nor the capture.
        if (Within(hWnd, s.wm.owners.Focus())) SetFocus(0);
        if (Within(hWnd, s.wm.owners.Capture())) s.wm.owners.ReleaseCapture();
        if ((w = s.Find(hWnd)) != nullptr) SendTo(w, WM_ENABLE, FALSE, 0);
    }
    // The result is the earlier state, TRUE if the window was disabled before the call, and does
    // not report success.
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    const Window* w = CurrentUserState().Get(hWnd, "IsWindowEnabled");
    // Looks at the window's own bit only; a disabled parent does not make its children answer
    // FALSE here.
    return w && w->Enabled();
}

BOOL IsWindowVisible(HWND hWnd) {
    auto& s = CurrentUserState();
    const Window* w = s.Get(hWnd, "IsWindowVisible");
    return w && ReallyVisible(s, w);
}

// ---------------------------------------------------------------- queries and window words
HWND GetParent(HWND hWnd) {
    const Window* w = CurrentUserState().Get(hWnd, "GetParent");
    if (!w) return 0;
    // For a top-level window this is its owner, and 0 when it has none.
    return w->IsChild() ? w->parent : w->owner;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    auto& s = CurrentUserState();
    const Window* w = s.Get(hWnd, "GetWindow");
    if (!w) return 0;
    // Siblings come from one of two lists: zorder, topmost first, for top-level windows, or the
    // parent's list in creation order for children. The first, last, next and previous commands
    // all work on the chosen list.
    const std::vector<HWND>* list = &s.wm.zorder;
    if (w->IsChild()) {
        const Window* p = s.Find(w->parent);
        if (!p) return 0;
        list = &p->children;
    }
    // May be the end of the list, so the next and previous cases test for that before they step.
    auto at = std::find(list->begin(), list->end(), hWnd);
    switch (uCmd) {
        case GW_HWNDFIRST:
            return list->empty() ? 0 : list->front();
        case GW_HWNDLAST:
            return list->empty() ? 0 : list->back();
        case GW_HWNDNEXT:
            return at == list->end() || at + 1 == list->end() ? 0 : *(at + 1);
        case GW_HWNDPREV:
            return at == list->end() || at == list->begin() ? 0 : *(at - 1);
        case GW_OWNER:
            return w->IsChild() ? 0 : w->owner;
        case GW_CHILD:
            return w->children.empty() ? 0 : w->children.front();
        default:
            s.sys.trace().Diag("GetWindow: unknown command %u", uCmd);
            return 0;
    }
}

// Reads a value from the window's extra bytes, low byte first: 0x34, 0x12 with size 2 gives
// 0x1234. The whole value must fit: with 6 extra bytes and size 4, index 2 is accepted and index 3
// is not. On failure out is left unchanged.
static bool ExtraRead(const Window* w, SHORT index, size_t size, DWORD* out) {
    if (index < 0 || static_cast<size_t>(index) + size > w->extraBytes.size()) return false;
    DWORD v = 0;
    for (size_t i = 0; i < size; ++i)
        v |= static_cast<DWORD>(w->extraBytes[static_cast<size_t>(index) + i]) << (8 * i);
    *out = v;
    return true;
}

WORD GetWindowWord(HWND hWnd, SHORT nIndex) {
    auto& s = CurrentUserState();
    const Window* w = s.Get(hWnd, "GetWindowWord");
    if (!w) return 0;
    switch (nIndex) {
        case GWW_ID:
            return w->IsChild() ? w->id : 0;
        case GWW_HWNDPARENT:
            return w->IsChild() ? w->parent : w->owner;
        case GWW_HINSTANCE:
            return w->instance;
        // Named indexes are handled above; what remains is an offset into the extra bytes, and
        // ExtraRead turns away negative ones.
        default: {
            DWORD v = 0;
            if (ExtraRead(w, nIndex, 2, &v)) return static_cast<WORD>(v);
            s.sys.trace().Diag("GetWindowWord: bad index %d", nIndex);
            return 0;
        }
    }
}

LONG GetWindowLong(HWND hWnd, SHORT nIndex) {
    auto& s = CurrentUserState();
    const Window* w = s.Get(hWnd, "GetWindowLong");
    if (!w) return 0;
    switch (nIndex) {
        case GWL_STYLE:
            // The stored style, with the current visible and disabled bits, which may differ from
            // what was asked for at creation.
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        default: {
            DWORD v = 0;
            if (ExtraRead(w, nIndex, 4, &v)) return static_cast<LONG>(v);
            // GWL_WNDPROC cannot travel in 32 bits here.
            s.sys.trace().Diag("GetWindowLong: bad index %d", nIndex);
            return 0;
        }
    }
}

// ---------------------------------------------------------------- texts and coordinates
void SetWindowText(HWND hWnd, LPCSTR lpString) {
    Window* w = CurrentUserState().Get(hWnd, "SetWindowText");
    if (!w) return;
    // A null text is replaced first, because a null pointer would become token 0. The token lives
    // until the function returns, which covers the message.
    FarPtr p(lpString ? lpString : "");
    SendTo(w, WM_SETTEXT, 0, p.lParam());
}

SHORT GetWindowText(HWND hWnd, LPSTR lpString, SHORT nMaxCount) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "GetWindowText");
    if (!w) {
        // For a bad window the buffer is still terminated, so the caller does not go on to read
        // what was in it before.
        if (lpString && nMaxCount > 0) *lpString = 0;
        return 0;
    }
    if (!lpString || nMaxCount <= 0) return 0;
    FarPtr p(lpString);
    // The window procedure fills the buffer through the token, with its size in wParam, and the
    // count returned is whatever the procedure answers.
    return static_cast<SHORT>(SendTo(w, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), p.lParam()));
}

// The result is clamped to 16 bits, so a right edge at 35000 is reported as 32767. A bad window
// gives an all-zero rectangle.
void GetWindowRect(HWND hWnd, LPRECT lpRect) {
    auto& s = CurrentUserState();
    const Window* w = s.Get(hWnd, "GetWindowRect");
    if (!lpRect) {
        s.sys.trace().Diag("GetWindowRect: null rectangle");
        return;
    }
    *lpRect = w ? ToRECT(w->window) : RECT{0, 0, 0, 0};
}

// Left and top are always 0; right and bottom are the width and height of the client area.
void GetClientRect(HWND hWnd, LPRECT lpRect) {
    auto& s = CurrentUserState();
    const Window* w = s.Get(hWnd, "GetClientRect");
    if (!lpRect) {
        s.sys.trace().Diag("GetClientRect: null rectangle");
        return;
    }
    *lpRect = w ? ToRECT({0, 0, w->client.Width(), w->client.Height()}) : RECT{0, 0, 0, 0};
}

// Subtracts the client origin: with the client area at 100,50, the screen point 110,55 becomes
// 10,5. ClientToScreen is the inverse. For a bad window either one leaves the point as it was.
void ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    const Window* w = CurrentUserState().Get(hWnd, "ScreenToClient");
    if (!w || !lpPoint) return;
    lpPoint->x = static_cast<SHORT>(lpPoint->x - w->client.left);
    lpPoint->y = static_cast<SHORT>(lpPoint->y - w->client.top);
}

void ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    const Window* w = CurrentUserState().Get(hWnd, "ClientToScreen");
    if (!w || !lpPoint) return;
    lpPoint->x = static_cast<SHORT>(lpPoint->x + w->client.left);
    lpPoint->y = static_cast<SHORT>(lpPoint->y + w->client.top);
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!lpPrevWndFunc) {
        CurrentUserState().sys.trace().Diag("CallWindowProc: null procedure");
        return 0;
    }
    // Calls the given procedure directly, without checking hWnd, so a replacement procedure can
    // pass a message on to the one it replaced.
    return lpPrevWndFunc(hWnd, msg, wParam, lParam);
}
