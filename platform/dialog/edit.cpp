// edit.cpp — the "edit" class, single-line: a text with a caret and a selection, typing,
// Backspace, Delete, Home/End/Left/Right (Shift extends), a typing limit (EM_LIMITTEXT,
// EN_MAXTEXT), masked display for password fields, and the EN_ notifications of the era:
// EN_UPDATE before the field is redrawn and EN_CHANGE after, for typing and for WM_SETTEXT.
//
// The text lives only in the control's state: the window manager's copy of the window text
// stays empty, so a password field's text is nowhere else and is never traced. It is kept
// in a SecretText, which wipes every byte it lets go of, and while a password field exists
// the process makes no core dump.
#include <algorithm>
#include <string>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "kernel/text.h"
#include "user/user.h"

namespace zp {

namespace {

constexpr int kMargin = 2;  // pixels between the frame and the first character

// The caret is the moving end of the selection and the anchor the fixed one, in either order;
// equal values mean no selection. Anchor 5 and caret 2 select characters 2 up to, but not
// including, 5.
size_t SelMin(const ControlState& st) { return std::min(st.caret, st.anchor); }
size_t SelMax(const ControlState& st) { return std::max(st.caret, st.anchor); }

// The mask is repeated once for each byte of the text, so an offset into the shown string is also
// an offset into the real one.
std::string Shown(const ControlState& st) {
    return st.passwordChar ? std::string(st.text.size(), st.passwordChar)
                           : std::string(st.text.view());
}

// A masked character takes the width of its glyph and a blank column on either side, so that
// the characters stand apart and the caret, drawn between two of them, covers neither.
int MaskCell(HDC hdc, char mask) { return LOWORD(GetTextExtent(hdc, &mask, 1)) + 2; }

// Masked text is measured by whole cells to match how Paint places it: with a glyph 6 pixels wide
// a cell is 8, and three characters take 24.
int Width(HDC hdc, const ControlState& st, const std::string& s, size_t from, size_t to) {
    if (to <= from) return 0;
    if (st.passwordChar) return static_cast<int>(to - from) * MaskCell(hdc, st.passwordChar);
    return LOWORD(GetTextExtent(hdc, s.c_str() + from, static_cast<SHORT>(to - from)));
}

// Keeps the caret inside the visible part by moving the first shown character.
void ScrollToCaret(HDC hdc, ControlState& st, const std::string& shown, int avail) {
    // The text may have become shorter since the last paint, so the old scroll position is clamped
    // first.
    st.scroll = std::min(st.scroll, shown.size());
    if (st.caret < st.scroll) st.scroll = st.caret;
    // One pixel of avail is kept for the caret itself. With 8-pixel cells and avail 40, a caret
    // after five characters needs 40 > 39, so one character scrolls off and the width drops to 32.
    while (st.scroll < st.caret && Width(hdc, st, shown, st.scroll, st.caret) > avail - 1)
        ++st.scroll;
}

// Fills the background itself because the erase message draws nothing. The font must be selected
// before ScrollToCaret, which measures with it, and the scroll must be settled before any run or
// the caret is placed.
void Paint(HDC hdc, HWND hwnd, ControlState& st, const RECT& rc) {
    FillSolid(hdc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectFontFor(hdc, st.font);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    const std::string shown = Shown(st);
    const int avail = rc.right - 2 * kMargin;
    ScrollToCaret(hdc, st, shown, avail);
    const int y = std::max(0, (rc.bottom - tm.tmHeight) / 2);
    const bool enabled = IsWindowEnabled(hwnd) != 0;
    const COLORREF textColour =
        enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    size_t s0 = SelMin(st), s1 = SelMax(st);
    // Without the focus the highlight is hidden by collapsing the local range only; caret and
    // anchor stay as they are, so the selection shows again when the focus returns.
    if (!st.focused) s0 = s1 = st.caret;
    int x = kMargin;
    SetBkMode(hdc, TRANSPARENT);
    // Draws one stretch and moves x past it, so the calls must go left to right. The part before
    // the scroll position is cut off: with scroll 2, selection 1 to 4 and length 6, the first run
    // draws nothing, the second draws 2 to 4 and the third 4 to 6.
    auto run = [&](size_t from, size_t to, bool selected) {
        from = std::max(from, st.scroll);
        if (to <= from) return;
        int w = Width(hdc, st, shown, from, to);
        if (selected) {
            FillSolid(hdc, x, y, x + w, y + tm.tmHeight, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(hdc, textColour);
        }
        if (st.passwordChar) {
            const int cell = MaskCell(hdc, st.passwordChar);
            // Each glyph starts one pixel into its cell, leaving the blank column on its left that
            // MaskCell allows for.
            for (size_t i = 0; i < to - from; ++i)
                TextOut(hdc, static_cast<SHORT>(x + static_cast<int>(i) * cell + 1),
                        static_cast<SHORT>(y), &st.passwordChar, 1);
        } else {
            TextOut(hdc, static_cast<SHORT>(x), static_cast<SHORT>(y), shown.c_str() + from,
                    static_cast<SHORT>(to - from));
        }
        x += w;
    };
    run(0, s0, false);
    run(s0, s1, true);
    run(s1, shown.size(), false);
    if (st.focused && enabled) {
        int cx = kMargin + Width(hdc, st, shown, st.scroll, st.caret);
        FillSolid(hdc, cx, y, cx + 1, y + tm.tmHeight, kBlack);
    }
    // The previous font goes back before the caller ends its use of the device context.
    if (oldFont) SelectObject(hdc, oldFont);
}

// The text changed: EN_UPDATE, the redraw, then EN_CHANGE.
void Changed(HWND hwnd) {
    // The parent handles the notice before this returns and may destroy the window, hence the
    // check after it. For the same reason callers make this their last step and do not touch the
    // control's state afterwards.
    Notify(hwnd, EN_UPDATE);
    if (!IsWindow(hwnd)) return;
    InvalidateRect(hwnd, nullptr, TRUE);
    // Paints at once instead of waiting for the message loop, so the new text is on the screen
    // before EN_CHANGE is sent.
    UpdateWindow(hwnd);
    Notify(hwnd, EN_CHANGE);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// False means there was no selection, which lets Backspace and DeleteForward fall back to a single
// character. On true the caret and anchor both sit where the removed text began.
bool DeleteSelection(ControlState& st) {
    size_t a = SelMin(st), b = SelMax(st);
    if (a == b) return false;
    st.text.Erase(a, b - a);
    st.caret = st.anchor = a;
    return true;
}

void TypeChar(HWND hwnd, ControlState& st, char ch) {
    const DWORD style = StyleOf(hwnd);
    if (style & ES_UPPERCASE) ch = static_cast<char>(AnsiUpperByte(static_cast<uint8_t>(ch)));
    if (style & ES_LOWERCASE) ch = static_cast<char>(AnsiLowerByte(static_cast<uint8_t>(ch)));
    size_t selected = SelMax(st) - SelMin(st);
    // The selection counts as already gone, since typing replaces it. At limit 10 with 10
    // characters, 3 of them selected, 10 - 3 + 1 = 8 fits; with none selected 11 does not, and the
    // text stays unchanged.
    if (st.text.size() - selected + 1 > st.limit) {
        Notify(hwnd, EN_MAXTEXT);
        return;
    }
    DeleteSelection(st);
    st.text.Insert(st.caret, ch);
    st.anchor = ++st.caret;
    Changed(hwnd);
}

void Backspace(HWND hwnd, ControlState& st) {
    if (!DeleteSelection(st)) {
        // At the start of the text nothing changes, so no notification is sent.
        if (st.caret == 0) return;
        st.text.Erase(st.caret - 1, 1);
        st.anchor = --st.caret;
    }
    Changed(hwnd);
}

void DeleteForward(HWND hwnd, ControlState& st) {
    if (!DeleteSelection(st)) {
        if (st.caret >= st.text.size()) return;
        st.text.Erase(st.caret, 1);
    }
    Changed(hwnd);
}

// Clamps the target, so a caller may pass one past the end. Extending leaves the anchor in place,
// which is what makes the selection grow or shrink.
void MoveCaret(HWND hwnd, ControlState& st, size_t to, bool extend) {
    to = std::min(to, st.text.size());
    st.caret = to;
    if (!extend) st.anchor = to;
    Redraw(hwnd);
}

// The character boundary nearest to client x.
size_t HitTest(HWND hwnd, ControlState& st, int x) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return st.caret;
    HGDIOBJ oldFont = SelectFontFor(hdc, st.font);
    const std::string shown = Shown(st);
    size_t best = st.scroll;
    int bestDist = 1 << 30;
    // The end of the text is a boundary too, hence <=. On a tie the left one wins: with 8-pixel
    // cells and no scroll the boundaries lie at 2, 10, 18, so x = 6 gives 0 and x = 7 gives 1.
    for (size_t i = st.scroll; i <= shown.size(); ++i) {
        int px = kMargin + Width(hdc, st, shown, st.scroll, i);
        int d = std::abs(px - x);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    if (oldFont) SelectObject(hdc, oldFont);
    ReleaseDC(hwnd, hdc);
    return best;
}

// A null text counts as empty. The typing limit is not applied here, and the notifications go out
// even when the new text equals the old.
void SetTextDirect(HWND hwnd, ControlState& st, const char* text) {
    st.text.Assign(text ? text : "");
    st.caret = st.anchor = 0;
    st.scroll = 0;
    Changed(hwnd);
}

}  // namespace

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ControlState* st = ControlOf(hwnd);
    if (!st) {
        // The state is created on the first message that finds none, but not for a window that is
        // being destroyed or is already gone.
        if (msg == WM_NCDESTROY || !IsWindow(hwnd)) return DefWindowProc(hwnd, msg, wp, lp);
        st = &NewControl(hwnd, ControlState::Type::Edit);
        if (StyleOf(hwnd) & ES_PASSWORD) {
            st->passwordChar = '*';
            st->noCoreDumps = std::make_unique<NoCoreDumps>();
        }
    }
    if (LRESULT painted; HandlePaintMessages(hwnd, msg, *st, Paint, &painted)) return painted;
    switch (msg) {
        case WM_CREATE: {
            // The creation text moves into the control; the stored window text stays empty.
            std::string initial = StoredText(hwnd);
            // The copy is taken before the stored text is cleared. The clearing calls
            // DefWindowProc directly, because a WM_SETTEXT sent to the window would come back to
            // this procedure and notify the parent.
            if (!initial.empty()) {
                FarPtr empty("");
                DefWindowProc(hwnd, WM_SETTEXT, 0, empty.lParam());
                st->text.Assign(initial);
            }
            return 0;
        }
        case WM_GETDLGCODE:
            // These flags make IsDialogMessage leave characters and arrows to the field, so a
            // typed letter is not taken as a mnemonic. Tab, Enter and Escape stay with the dialog,
            // and DLGC_HASSETSEL has FocusDialogControl select the whole text.
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETFONT:
            st->font = static_cast<HFONT>(wp);
            if (lp) Redraw(hwnd);
            return 0;
        case WM_GETFONT:
            return st->font;
        case WM_SETTEXT:
            SetTextDirect(hwnd, *st, TextParam(lp));
            return TRUE;
        case WM_GETTEXT:
            // The size in wp includes the terminating zero: "hello" with wp 4 gives "hel" and
            // returns 3.
            return CopyTextOut(st->text.view(), wp, lp);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(st->text.size());
        case WM_ENABLE:
            Redraw(hwnd);
            return 0;
        case WM_SETFOCUS:
            st->focused = true;
            Redraw(hwnd);
            // An edit field is not a push button, so this gives the heavy border back to the
            // dialog's default button.
            if (HWND dlg = DialogOf(hwnd)) UpdateDefaultLook(dlg, hwnd);
            Notify(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            st->focused = false;
            Redraw(hwnd);
            Notify(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // The focus change runs other handlers that may destroy this window, so the state is
            // fetched again before use.
            if (!(st = ControlOf(hwnd))) return 0;
            // The cast keeps the sign of x; a point left of the field gives the first shown
            // boundary.
            size_t at = HitTest(hwnd, *st, static_cast<SHORT>(LOWORD(lp)));
            bool extend = (wp & MK_SHIFT) != 0;
            MoveCaret(hwnd, *st, at, extend);
            return 0;
        }
        case WM_KEYDOWN: {
            const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            switch (wp) {
                case VK_LEFT:
                    // A plain arrow collapses a selection to its edge instead of moving by one:
                    // with 2 to 5 selected, Left goes to 2 and Right to 5. With Shift the caret
                    // moves one character and the anchor stays.
                    if (!shift && st->caret != st->anchor)
                        MoveCaret(hwnd, *st, SelMin(*st), false);
                    else
                        MoveCaret(hwnd, *st, st->caret ? st->caret - 1 : 0, shift);
                    return 0;
                case VK_RIGHT:
                    if (!shift && st->caret != st->anchor)
                        MoveCaret(hwnd, *st, SelMax(*st), false);
                    else
                        MoveCaret(hwnd, *st, st->caret + 1, shift);
                    return 0;
                case VK_HOME:
                    MoveCaret(hwnd, *st, 0, shift);
                    return 0;
                case VK_END:
                    MoveCaret(hwnd, *st, st->text.size(), shift);
                    return 0;
                case VK_DELETE:
                    DeleteForward(hwnd, *st);
                    return 0;
                default:
                    return DefWindowProc(hwnd, msg, wp, lp);
            }
        }
        case WM_CHAR: {
            const unsigned char ch = static_cast<unsigned char>(wp);
            // Backspace is handled as a character, not as a key. The remaining control characters
            // and 0x7F are swallowed without entering the text.
            if (ch == VK_BACK)
                Backspace(hwnd, *st);
            else if (ch >= 0x20 && ch != 0x7F)
                TypeChar(hwnd, *st, static_cast<char>(ch));
            return 0;
        }
        case EM_GETSEL:
            return MAKELONG(SelMin(*st), SelMax(*st));
        case EM_SETSEL: {
            size_t len = st->text.size();
            // The start becomes the anchor and the end the caret, both clamped to the text. An end
            // of 0xFFFF means the end of the text, so 0 and 0xFFFF select everything.
            size_t a = LOWORD(lp), b = HIWORD(lp);
            st->anchor = std::min(a, len);
            st->caret = b == 0xFFFF ? len : std::min(b, len);
            Redraw(hwnd);
            return TRUE;
        }
        case EM_LIMITTEXT:
            // Zero asks for the largest limit. A text already longer than the new limit is not
            // cut; only further typing is refused.
            st->limit = wp ? wp : 65535;
            return 0;
        case EM_SETPASSWORDCHAR:
            st->passwordChar = static_cast<char>(wp);
            // Removing the mask drops the core dump guard, and changing one mask character for
            // another keeps the guard already held. The style bit is then updated to agree with
            // the mask.
            if (!wp)
                st->noCoreDumps.reset();
            else if (!st->noCoreDumps)
                st->noCoreDumps = std::make_unique<NoCoreDumps>();
            SetWindowStyleBits(hwnd,
                               wp ? (StyleOf(hwnd) | ES_PASSWORD) : (StyleOf(hwnd) & ~ES_PASSWORD));
            Redraw(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace zp
