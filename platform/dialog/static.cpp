// static.cpp — the "static" class: left, centred or right-aligned word-wrapped labels with
// '&' mnemonics underlined (unless SS_NOPREFIX), icons (SS_ICON, STM_SETICON) and plain black
// rectangles. Statics never take the focus.
#include <string>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "user/user.h"

namespace zp {

namespace {

// An icon static takes the size of an icon, whatever its template said, as the old platform
// had it; it keeps its place.
void SizeToIcon(HWND hwnd) {
    // MoveWindow takes a child's position in its parent's client coordinates, while GetWindowRect
    // gives screen ones, hence the conversion. Without a parent the screen position is used as it
    // is.
    RECT r;
    GetWindowRect(hwnd, &r);
    POINT p{r.left, r.top};
    if (HWND parent = GetParent(hwnd)) ScreenToClient(parent, &p);
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // A control that already has the icon's size is not moved, so repeated STM_SETICON messages
    // cause no needless move.
    if (r.right - r.left != cx || r.bottom - r.top != cy)
        MoveWindow(hwnd, p.x, p.y, static_cast<SHORT>(cx), static_cast<SHORT>(cy), TRUE);
}

// StaticWndProc hands this to HandlePaintMessages as the drawing callback. The low four style bits
// are a number, not flags, so kinds are compared for equality.
void Paint(HDC hdc, HWND hwnd, ControlState& st, const RECT& rc) {
    const DWORD style = StyleOf(hwnd);
    const UINT kind = style & 0x0F;
    if (kind == SS_BLACKRECT) {
        FillSolid(hdc, rc.left, rc.top, rc.right, rc.bottom, kBlack);
    } else {
        FillSolid(hdc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_WINDOW));
        if (kind == SS_ICON) {
            if (st.icon) DrawIcon(hdc, 0, 0, st.icon);
        } else {
            std::string text = StoredText(hwnd);
            HGDIOBJ oldFont = SelectFontFor(hdc, st.font);
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, IsWindowEnabled(hwnd) ? GetSysColor(COLOR_WINDOWTEXT)
                                                    : GetSysColor(COLOR_GRAYTEXT));
            UINT format = DT_WORDBREAK | DT_EXPANDTABS;
            if (kind == SS_CENTER) format |= DT_CENTER;
            if (kind == SS_RIGHT) format |= DT_RIGHT;
            // SS_SIMPLE replaces the whole format, dropping wrapping and tab expansion. It must
            // stay ahead of the SS_NOPREFIX line, or that flag would be lost.
            if (kind == SS_SIMPLE) format = DT_SINGLELINE;
            if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
            RECT box = rc;  // DrawText takes it writable
            DrawText(hdc, text.c_str(), static_cast<SHORT>(text.size()), &box, format);
            if (oldFont) SelectObject(hdc, oldFont);
        }
    }
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ControlState* st = ControlOf(hwnd);
    if (!st) {
        // State is made on the first message that finds none, but not for a window that is going
        // or gone, where it would be created only to be left over.
        if (msg == WM_NCDESTROY || !IsWindow(hwnd)) return DefWindowProc(hwnd, msg, wp, lp);
        st = &NewControl(hwnd, ControlState::Type::Static);
    }
    if (LRESULT painted; HandlePaintMessages(hwnd, msg, *st, Paint, &painted)) return painted;
    switch (msg) {
        case WM_CREATE:
            // An icon static names its icon resource in its text.
            if ((StyleOf(hwnd) & 0x0F) == SS_ICON) {
                SizeToIcon(hwnd);
                std::string name = StoredText(hwnd);
                // A message box creates its icon static with empty text, so nothing is loaded here
                // and the icon arrives later through STM_SETICON.
                if (!name.empty()) {
                    HINSTANCE inst = GetWindowWord(hwnd, GWW_HINSTANCE);
                    st->icon = LoadIcon(inst, name.c_str());
                }
            }
            return 0;
        case WM_NCHITTEST:
            // Being transparent to hit tests lets mouse input pass to the window underneath.
            return kHtTransparent;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_SETFONT:
            // Only the handle is kept; whoever made the font remains its owner and must keep it
            // alive while the control uses it.
            st->font = static_cast<HFONT>(wp);
            if (lp) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return st->font;
        case WM_SETTEXT: {
            // The default procedure stores the new text first, because Paint reads it back from
            // the window.
            LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_ENABLE:
            // Paint picks the grey or normal text colour from the enabled state, so a change needs
            // a redraw.
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case STM_SETICON: {
            HICON old = st->icon;
            st->icon = static_cast<HICON>(wp);
            if ((StyleOf(hwnd) & 0x0F) == SS_ICON) SizeToIcon(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            // The previous icon is returned, not destroyed, so its fate is up to the sender. Other
            // kinds of static store the handle too, but Paint draws it only for SS_ICON.
            return old;
        }
        case STM_GETICON:
            return st->icon;
        default:
            return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace zp
