// button.cpp — the "button" class: push buttons (default or not), check boxes, radio buttons
// and group boxes, drawn in the flat look of the era: a light grey face inside a black frame
// with cut corners and a grey shadow, a heavier frame for the default button, a dotted focus
// rectangle around the text of the focused button or check box.
#include <algorithm>
#include <string>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "user/user.h"

namespace zp {

namespace {

// The kinds are compared as whole values because the low four bits of the style hold one number,
// not separate flags; testing a single bit would mix kinds up.
bool IsPush(UINT kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }
bool IsCheck(UINT kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
           kind == BS_AUTO3STATE;
}
bool IsRadio(UINT kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

// Only marks the window for painting; the drawing comes with a later WM_PAINT. SetPushed adds
// UpdateWindow where the change has to be seen at once.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The end coordinate is exclusive here and in VLine: a line from l + 1 to r - 1 leaves out the
// pixels at l and at r - 1, which is how PaintPush gets its cut corners.
void HLine(HDC hdc, int x0, int x1, int y, COLORREF c) { FillSolid(hdc, x0, y, x1, y + 1, c); }
void VLine(HDC hdc, int x, int y0, int y1, COLORREF c) { FillSolid(hdc, x, y0, x + 1, y1, c); }

// The text drawn in the label colour, '&' underlining the mnemonic; the rectangle it covered
// comes back in *drawn.
void DrawLabel(HDC hdc, HWND hwnd, const ControlState& st, RECT area, UINT format, RECT* drawn) {
    std::string text = StoredText(hwnd);
    HGDIOBJ oldFont = SelectFontFor(hdc, st.font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc,
                 IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    // A copy is measured first, since DT_CALCRECT makes DrawText size the rectangle instead of
    // drawing. The alignment flags are taken out because the position is worked out below from the
    // measured size.
    RECT calc = area;
    DrawText(hdc, text.c_str(), static_cast<SHORT>(text.size()), &calc,
             (format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER)) | DT_CALCRECT);
    int w = calc.right - calc.left, h = calc.bottom - calc.top;
    RECT at = area;
    // With an area from 10 to 90 and a text 30 wide, left becomes 10 + (80 - 30) / 2 = 35 and
    // right 65. A text wider than the area gives a negative difference and sticks out on both
    // sides.
    if (format & DT_CENTER)
        at.left = static_cast<SHORT>(area.left + (area.right - area.left - w) / 2);
    if (format & DT_VCENTER)
        at.top = static_cast<SHORT>(area.top + (area.bottom - area.top - h) / 2);
    at.right = static_cast<SHORT>(at.left + w);
    at.bottom = static_cast<SHORT>(at.top + h);
    RECT draw = at;
    DrawText(hdc, text.c_str(), static_cast<SHORT>(text.size()), &draw,
             (format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER)) | DT_NOCLIP);
    // The previous font goes back into the DC, so that the control's font, which this code does
    // not own, is not left selected in it.
    if (oldFont) SelectObject(hdc, oldFont);
    if (drawn) *drawn = at;
}

// Paints from back to front: background, black frame, face, edges, label, focus dots. Each step
// covers part of the one before, so the order matters.
void PaintPush(HDC hdc, HWND hwnd, const ControlState& st, const RECT& rc) {
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    // At exactly 4 pixels the heavy frame already takes everything, as fl and fr both land on l +
    // 2; anything smaller would turn the face inside out.
    if (r - l < 4 || b - t < 4) return;
    const bool def = st.kind == BS_DEFPUSHBUTTON;
    // The corners belong to the dialog behind.
    FillSolid(hdc, l, t, r, b, GetSysColor(COLOR_WINDOW));
    // Black frame without its corner pixels; the default button's is two pixels thick.
    HLine(hdc, l + 1, r - 1, t, kBlack);
    HLine(hdc, l + 1, r - 1, b - 1, kBlack);
    VLine(hdc, l, t + 1, b - 1, kBlack);
    VLine(hdc, r - 1, t + 1, b - 1, kBlack);
    int in = 1;
    if (def) {
        // Blackens the whole inside; the face drawn next is inset by 2 instead of 1, which leaves
        // the second ring of the frame visible.
        FillSolid(hdc, l + 1, t + 1, r - 1, b - 1, kBlack);
        in = 2;
    }
    const int fl = l + in, ft = t + in, fr = r - in, fb = b - in;
    FillSolid(hdc, fl, ft, fr, fb, kFace);
    if (st.pushed) {
        // Pressed: the shadow moves to the top and left, the face and text one pixel down.
        HLine(hdc, fl, fr, ft, kShadow);
        VLine(hdc, fl, ft, fb, kShadow);
    } else {
        // Raised: one white line at the top and left, two shadow lines at the bottom and right.
        // The inner shadow lines start one pixel later than the outer ones, so the corners are
        // mitred.
        HLine(hdc, fl, fr - 1, ft, kWhite);
        VLine(hdc, fl, ft, fb - 1, kWhite);
        HLine(hdc, fl + 1, fr, fb - 1, kShadow);
        HLine(hdc, fl + 2, fr, fb - 2, kShadow);
        VLine(hdc, fr - 1, ft + 1, fb, kShadow);
        VLine(hdc, fr - 2, ft + 2, fb, kShadow);
    }
    RECT area{static_cast<SHORT>(fl + 2), static_cast<SHORT>(ft + 1), static_cast<SHORT>(fr - 2),
              static_cast<SHORT>(fb - 2)};
    if (st.pushed) {
        // Both edges of each pair move, so the size of the area stays the same and the centred
        // label shifts by exactly one pixel.
        area.left = static_cast<SHORT>(area.left + 1);
        area.right = static_cast<SHORT>(area.right + 1);
        area.top = static_cast<SHORT>(area.top + 1);
        area.bottom = static_cast<SHORT>(area.bottom + 1);
    }
    RECT drawn;
    DrawLabel(hdc, hwnd, st, area, DT_SINGLELINE | DT_CENTER | DT_VCENTER, &drawn);
    if (st.focused) {
        RECT f{static_cast<SHORT>(drawn.left - 2), static_cast<SHORT>(drawn.top - 1),
               static_cast<SHORT>(drawn.right + 2), static_cast<SHORT>(drawn.bottom + 1)};
        DrawFocusDots(hdc, f);
    }
}

void PaintCheck(HDC hdc, HWND hwnd, const ControlState& st, const RECT& rc) {
    FillSolid(hdc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_WINDOW));
    const int box = 12;
    // The box is centred in height: in a control 20 high it starts 4 down. In one lower than 12 it
    // stays at the top instead of starting above the control.
    const int bt = rc.top + std::max(0, (rc.bottom - rc.top - box) / 2);
    const int bl = rc.left;
    if (IsRadio(st.kind)) {
        // A small circle: an octagon outline, dotted in the middle when chosen.
        HLine(hdc, bl + 4, bl + 8, bt, kBlack);
        HLine(hdc, bl + 4, bl + 8, bt + box - 1, kBlack);
        VLine(hdc, bl, bt + 4, bt + 8, kBlack);
        VLine(hdc, bl + box - 1, bt + 4, bt + 8, kBlack);
        // Each step sets one pixel of all four diagonals. The top left one runs from (1,3) to
        // (3,1) within the box, joining the left line that starts at y 4 to the top line that
        // starts at x 4.
        for (int k = 0; k < 3; ++k) {
            FillSolid(hdc, bl + 1 + k, bt + 3 - k, bl + 2 + k, bt + 4 - k, kBlack);
            FillSolid(hdc, bl + box - 2 - k, bt + 3 - k, bl + box - 1 - k, bt + 4 - k, kBlack);
            FillSolid(hdc, bl + 1 + k, bt + box - 4 + k, bl + 2 + k, bt + box - 3 + k, kBlack);
            FillSolid(hdc, bl + box - 2 - k, bt + box - 4 + k, bl + box - 1 - k, bt + box - 3 + k,
                      kBlack);
        }
        if (st.check) FillSolid(hdc, bl + 4, bt + 4, bl + 8, bt + 8, kBlack);
    } else {
        FillSolid(hdc, bl, bt, bl + box, bt + box, kBlack);
        FillSolid(hdc, bl + 1, bt + 1, bl + box - 1, bt + box - 1,
                  st.pushed ? kFace : GetSysColor(COLOR_WINDOW));
        if (st.check) {
            // An X from corner to corner.
            for (int k = 1; k < box - 1; ++k) {
                FillSolid(hdc, bl + k, bt + k, bl + k + 1, bt + k + 1, kBlack);
                FillSolid(hdc, bl + box - 1 - k, bt + k, bl + box - k, bt + k + 1, kBlack);
            }
        }
    }
    RECT area{static_cast<SHORT>(bl + box + 4), rc.top, rc.right, rc.bottom};
    RECT drawn;
    DrawLabel(hdc, hwnd, st, area, DT_SINGLELINE | DT_VCENTER, &drawn);
    if (st.focused) {
        RECT f{static_cast<SHORT>(drawn.left - 1), static_cast<SHORT>(drawn.top),
               static_cast<SHORT>(drawn.right + 1), static_cast<SHORT>(drawn.bottom)};
        DrawFocusDots(hdc, f);
    }
}

// Only the lines and the strip behind the caption are painted; the inside is left alone, because
// other controls may stand there.
void PaintGroup(HDC hdc, HWND hwnd, const ControlState& st, const RECT& rc) {
    std::string text = StoredText(hwnd);
    HGDIOBJ oldFont = SelectFontFor(hdc, st.font);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    if (oldFont) SelectObject(hdc, oldFont);
    // The top line runs through the middle of the caption: with a font 16 high it lies 8 below the
    // top of the control.
    const int mid = rc.top + tm.tmHeight / 2;
    HLine(hdc, rc.left, rc.right, mid, kBlack);
    HLine(hdc, rc.left, rc.right, rc.bottom - 1, kBlack);
    VLine(hdc, rc.left, mid, rc.bottom, kBlack);
    VLine(hdc, rc.right - 1, mid, rc.bottom, kBlack);
    if (!text.empty()) {
        RECT area{static_cast<SHORT>(rc.left + 8), rc.top, static_cast<SHORT>(rc.right - 8),
                  static_cast<SHORT>(rc.top + tm.tmHeight)};
        RECT calc = area;
        HGDIOBJ f2 = SelectFontFor(hdc, st.font);
        DrawText(hdc, text.c_str(), static_cast<SHORT>(text.size()), &calc,
                 DT_SINGLELINE | DT_CALCRECT);
        if (f2) SelectObject(hdc, f2);
        // Wipes the line behind the caption, with one pixel to spare on each side. It has to come
        // before DrawLabel, which draws with a transparent background and would leave the line
        // running through the text.
        FillSolid(hdc, calc.left - 1, calc.top, std::min<int>(calc.right + 1, area.right),
                  calc.bottom, GetSysColor(COLOR_WINDOW));
        DrawLabel(hdc, hwnd, st, area, DT_SINGLELINE, nullptr);
    }
}

// The painter handed to HandlePaintMessages. A kind that is neither a push button nor a group box
// is drawn as a check box or radio button.
void Paint(HDC hdc, HWND hwnd, ControlState& st, const RECT& rc) {
    if (IsPush(st.kind))
        PaintPush(hdc, hwnd, st, rc);
    else if (st.kind == BS_GROUPBOX)
        PaintGroup(hdc, hwnd, st, rc);
    else
        PaintCheck(hdc, hwnd, st, rc);
}

bool Inside(HWND hwnd, LPARAM lp) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The coordinates are signed: while the mouse is captured it can be left of or above the
    // button, and 0xFFFB must be read as -5, not 65531.
    POINT p{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
    return PtInRect(&rc, p) != 0;
}

void SetPushed(HWND hwnd, ControlState& st, bool pushed) {
    // Mouse moves during a press call this again and again; without this test each would repaint
    // the button.
    if (st.pushed == pushed) return;
    st.pushed = pushed;
    Redraw(hwnd);
    UpdateWindow(hwnd);
}

// The click itself: an automatic box changes its own state first, then the parent is told.
void Clicked(HWND hwnd, ControlState& st) {
    if (st.kind == BS_AUTOCHECKBOX) {
        st.check = st.check ? 0 : 1;
        Redraw(hwnd);
    } else if (st.kind == BS_AUTO3STATE) {
        // Goes round 0, 1, 2 and back to 0.
        st.check = (st.check + 1) % 3;
        Redraw(hwnd);
    } else if (st.kind == BS_AUTORADIOBUTTON) {
        HWND parent = GetParent(hwnd);
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            // A sibling may have no state of ours, or be an edit or static control, for which kind
            // means nothing; so the pointer and type are tested before kind.
            ControlState* o = ControlOf(c);
            if (c != hwnd && o && o->type == ControlState::Type::Button &&
                o->kind == BS_AUTORADIOBUTTON && o->check) {
                o->check = 0;
                Redraw(c);
            }
        }
        st.check = 1;
        Redraw(hwnd);
    }
    // The parent's procedure runs inside this call and may destroy the button, so st is not used
    // afterwards. The new check state is already stored, so BM_GETCHECK answers with it during the
    // notification.
    Notify(hwnd, BN_CLICKED);
}

}  // namespace

bool ClickButton(HWND hwnd) {
    ControlState* st = ControlOf(hwnd);
    if (!st || st->type != ControlState::Type::Button || st->kind == BS_GROUPBOX) return false;
    // Check boxes and radio buttons take the focus before the click; a push button is clicked
    // without moving it.
    if (!IsPush(st->kind)) {
        if (HWND dlg = DialogOf(hwnd))
            FocusDialogControl(dlg, hwnd, false);
        else
            SetFocus(hwnd);
    }
    // Moving the focus sends messages whose handlers may destroy the button, so the state is
    // looked up again. The result is true even when the button has gone.
    if (ControlState* again = ControlOf(hwnd)) Clicked(hwnd, *again);
    return true;
}

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ControlState* st = ControlOf(hwnd);
    if (!st) {
        // A window on its way out must not be given a new state, so these messages go straight to
        // the default handling.
        if (msg == WM_NCDESTROY || !IsWindow(hwnd)) return DefWindowProc(hwnd, msg, wp, lp);
        st = &NewControl(hwnd, ControlState::Type::Button);
        // The low four bits of the style are the kind: a style ending in 9 is BS_AUTORADIOBUTTON.
        st->kind = static_cast<UINT>(StyleOf(hwnd) & 0x0F);
    }
    if (LRESULT painted; HandlePaintMessages(hwnd, msg, *st, Paint, &painted)) return painted;
    switch (msg) {
        case WM_CREATE:
            return 0;
        case WM_NCHITTEST:
            // Lets the mouse through to the controls that the group box surrounds.
            if (st->kind == BS_GROUPBOX) return kHtTransparent;
            return DefWindowProc(hwnd, msg, wp, lp);
        case WM_GETDLGCODE:
            if (st->kind == BS_GROUPBOX) return DLGC_STATIC;
            if (st->kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (st->kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (IsRadio(st->kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            return DLGC_BUTTON;
        case WM_SETFONT:
            st->font = static_cast<HFONT>(wp);
            if (lp) Redraw(hwnd);
            return 0;
        case WM_GETFONT:
            return st->font;
        case WM_SETTEXT: {
            // The new text has to be stored before the redraw, as painting reads it back with
            // StoredText.
            LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
            Redraw(hwnd);
            return r;
        }
        case WM_ENABLE:
            Redraw(hwnd);
            return 0;
        case WM_SETFOCUS:
            if (st->kind == BS_GROUPBOX) return 0;
            st->focused = true;
            Redraw(hwnd);
            if (HWND dlg = DialogOf(hwnd)) UpdateDefaultLook(dlg, hwnd);
            return 0;
        case WM_KILLFOCUS:
            st->focused = false;
            // Losing the focus abandons a press without a click: the later WM_LBUTTONUP finds
            // tracking false, and the later WM_KEYUP finds spaceDown false.
            if (st->tracking) {
                st->tracking = false;
                ReleaseCapture();
            }
            st->spaceDown = false;
            st->pushed = false;
            Redraw(hwnd);
            return 0;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click and has to count as a press
        // too.
        case WM_LBUTTONDBLCLK:
            if (st->kind == BS_GROUPBOX) return 0;
            SetFocus(hwnd);
            // SetFocus runs other handlers, which may destroy this window, so the state is fetched
            // again before the press is recorded.
            if (!(st = ControlOf(hwnd))) return 0;
            st->tracking = true;
            SetCapture(hwnd);
            SetPushed(hwnd, *st, true);
            return 0;
        case WM_MOUSEMOVE:
            // Dragging off the button raises it and dragging back presses it again, while the
            // capture stays.
            if (st->tracking) SetPushed(hwnd, *st, Inside(hwnd, lp));
            return 0;
        case WM_LBUTTONUP:
            // A release whose press did not begin here is no click.
            if (!st->tracking) return 0;
            st->tracking = false;
            ReleaseCapture();
            SetPushed(hwnd, *st, false);
            if (Inside(hwnd, lp)) Clicked(hwnd, *st);
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_SPACE && st->kind != BS_GROUPBOX) {
                // Key repeat sends this again while Space is held; SetPushed then returns at once.
                // The click waits for WM_KEYUP.
                st->spaceDown = true;
                SetPushed(hwnd, *st, true);
                return 0;
            }
            return DefWindowProc(hwnd, msg, wp, lp);
        case WM_KEYUP:
            if (wp == VK_SPACE && st->spaceDown) {
                st->spaceDown = false;
                SetPushed(hwnd, *st, false);
                Clicked(hwnd, *st);
                return 0;
            }
            return DefWindowProc(hwnd, msg, wp, lp);
        case BM_GETCHECK:
            return st->check;
        case BM_SETCHECK: {
            // Only the three-state kinds can hold 2: a wp of 5 becomes 2 for BS_3STATE but 1 for
            // BS_CHECKBOX. The parent is not notified.
            int v = IsCheck(st->kind) && (st->kind == BS_3STATE || st->kind == BS_AUTO3STATE)
                        ? std::min<int>(wp, 2)
                        : (wp ? 1 : 0);
            if (st->check != v) {
                st->check = v;
                Redraw(hwnd);
            }
            return 0;
        }
        case BM_GETSTATE:
            // Bits 0 and 1 hold the check state, bit 2 pressed, bit 3 focused: a checked, pressed
            // and focused box gives 1 + 4 + 8 = 13.
            return (st->check & 3) | (st->pushed ? 4 : 0) | (st->focused ? 8 : 0);
        case BM_SETSTATE:
            // Changes the look only; no click follows.
            SetPushed(hwnd, *st, wp != 0);
            return 0;
        case BM_SETSTYLE: {
            UINT kind = wp & 0x0F;
            st->kind = kind;
            // The window style is changed along with kind so that both agree; the bits above the
            // low four are kept.
            SetWindowStyleBits(hwnd, (StyleOf(hwnd) & ~0x0FUL) | kind);
            if (lp) Redraw(hwnd);
            return 0;
        }
        default:
            return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace zp
