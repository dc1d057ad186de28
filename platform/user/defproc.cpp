// defproc.cpp — DefWindowProc: the default handling of window messages.
//
// System commands that the default handling carries out without an effect of its own here
// (task list, window switching, screen save, moving, sizing, the key menu) are traced as
// "syscommand 0x%04X", so a refusal by a window procedure shows as a missing line.
#include <algorithm>
#include <cstring>

#include "user/user_state.h"

namespace zp {
namespace {

constexpr WPARAM kVkF4 = 0x73;

LRESULT EraseBackground(Window* w, HDC hdc) {
    const HBRUSH b = w->cls->background;
    // A result of 0 tells the sender that the background was not erased.
    if (!b || !hdc) return 0;
    RECT rc{0, 0, static_cast<SHORT>(w->client.Width()), static_cast<SHORT>(w->client.Height())};
    // Values 1..21 are a system colour index plus one, not a brush.
    if (b <= COLOR_BTNHIGHLIGHT + 1) {
        // Zero was turned away above, so b - 1 is a valid index: COLOR_WINDOW + 1 gives the colour
        // of COLOR_WINDOW. This brush is made for the one fill and must be deleted; the class's
        // own brush below must not be.
        const HBRUSH t = CreateSolidBrush(GetSysColor(static_cast<SHORT>(b - 1)));
        FillRect(hdc, &rc, t);
        DeleteObject(t);
    } else {
        FillRect(hdc, &rc, b);
    }
    return 1;
}

LRESULT HitTest(const Window* w, int x, int y) {
    if (!w->window.Contains(x, y)) return HTNOWHERE;
    if (w->client.Contains(x, y)) return HTCLIENT;
    // WS_CAPTION is made of two style bits, so both must be set; a window with just a border has
    // no caption. The caption is the strip of 20 pixels above the client area: with client.top at
    // 50 it covers y from 30 to 49, and its first 20 pixels are the system menu if there is one.
    if ((w->style & WS_CAPTION) == WS_CAPTION && y >= w->client.top - 20 && y < w->client.top &&
        x >= w->client.left && x < w->client.right) {
        if ((w->style & WS_SYSMENU) && x < w->client.left + 20) return HTSYSMENU;
        return HTCAPTION;
    }
    return HTNOWHERE;
}

void SysCommandToTop(UserState& s, Window* w, WPARAM cmd) {
    // The command is sent to the top-level window rather than carried out here, so that window's
    // procedure can refuse it even when the key went to a child.
    const HWND top = Sys().user().TopLevelOf(w->hwnd);
    if (Window* t = s.Find(top)) SendTo(t, WM_SYSCOMMAND, cmd, 0);
}

}  // namespace
}  // namespace zp

using namespace zp;

LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = CurrentUserState();
    Window* w = s.Get(hWnd, "DefWindowProc");
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_ERASEBKGND:
            return EraseBackground(w, static_cast<HDC>(wParam));
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The pair draws nothing but validates the update region; without it Windows would
            // keep sending WM_PAINT.
            if (BeginPaint(hWnd, &ps)) EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_NCPAINT:
            if (s.wm.ncPainter) s.wm.ncPainter(hWnd, w->ncActive);
            return 0;
        case WM_NCACTIVATE:
            // The state is recorded even for a hidden window, so a later WM_NCPAINT draws the
            // caption correctly.
            w->ncActive = wParam != 0;
            if (s.wm.ncPainter && ReallyVisible(s, w)) s.wm.ncPainter(hWnd, w->ncActive);
            return TRUE;
        case WM_ACTIVATE:
            // A nonzero high word means the window is minimized, and then it takes no focus. Focus
            // already on the window or one of its descendants stays there, so activation does not
            // take it from a child control.
            if (wParam != WA_INACTIVE && HIWORD(lParam) == 0) {
                const bool inside = s.wm.owners.Focus() == hWnd ||
                                    Sys().user().IsDescendant(hWnd, s.wm.owners.Focus());
                if (!inside) SetFocus(hWnd);
            }
            return 0;
        case WM_SETCURSOR:
            if (w->IsChild() && s.Find(w->parent)) {
                if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
                // The parent's handler may have destroyed this window, so w is looked up again
                // before it is used.
                if ((w = s.Find(hWnd)) == nullptr) return FALSE;
            }
            if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
                SetCursor(w->cls->cursor);
                return TRUE;
            }
            return FALSE;
        case WM_MOUSEACTIVATE:
            if (w->IsChild() && s.Find(w->parent)) {
                // A nonzero answer from the parent wins, so a parent can decide for its children.
                const LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
                if (r) return r;
            }
            return kMaActivate;
        case WM_NCHITTEST:
            // The casts keep the sign of coordinates left of or above the origin: 0xFFF6 is -10,
            // not 65526.
            return HitTest(w, static_cast<SHORT>(LOWORD(lParam)),
                           static_cast<SHORT>(HIWORD(lParam)));
        case WM_SYSCOMMAND: {
            // Windows uses the low four bits of the command itself, so they are masked off: 0xF063
            // still compares equal to SC_CLOSE, 0xF060.
            const WPARAM cmd = wParam & 0xFFF0;
            if (cmd == SC_CLOSE) {
                // Closing goes through WM_CLOSE, so the window procedure can still refuse it.
                SendTo(w, WM_CLOSE, 0, 0);
                return 0;
            }
            s.sys.trace().Line("syscommand 0x%04X", static_cast<unsigned>(cmd));
            return 0;
        }
        case WM_SYSKEYDOWN:
            // Bit 29 is set while Alt is held down. WM_SYSKEYDOWN also arrives without it when no
            // window has the focus.
            if (lParam & (1L << 29)) {
                if (wParam == kVkF4) {
                    if (!Sys().user().SystemCommandGrayed(Sys().user().TopLevelOf(hWnd), SC_CLOSE))
                        SysCommandToTop(s, w, SC_CLOSE);
                } else if (wParam == VK_TAB || wParam == VK_ESCAPE) {
                    SysCommandToTop(s, w,
                                    GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW);
                }
            }
            return 0;
        case WM_SETTEXT: {
            const char* text = static_cast<const char*>(FarPtr::Resolve(lParam));
            w->text = text ? text : "";
            if ((w->style & WS_CAPTION) == WS_CAPTION && s.wm.ncPainter && ReallyVisible(s, w))
                s.wm.ncPainter(hWnd, w->ncActive);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* buf = static_cast<char*>(FarPtr::Resolve(lParam));
            if (!buf || wParam == 0) return 0;
            // wParam is the buffer size including the terminator: "Hello" with 4 copies "Hel" and
            // returns 3. The zero test above keeps wParam - 1 from wrapping.
            const size_t n = std::min<size_t>(w->text.size(), wParam - 1u);
            std::memcpy(buf, w->text.data(), n);
            buf[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_GETDLGCODE:
            return 0;
        case WM_CANCELMODE:
            s.wm.owners.ReleaseCaptureOf(hWnd);
            return 0;
        default:
            return 0;
    }
}
