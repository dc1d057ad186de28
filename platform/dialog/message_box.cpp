// message_box.cpp — MessageBox: a dialog of the platform's own, laid out in pixels around its
// text in the system font, with the icon of its style on the left and its buttons centred
// below, centred on the screen. It runs on the same modal loop as the module's dialogs (the
// message-filter hook is told MSGF_MESSAGEBOX). Enter presses the default button, Escape
// Cancel, or OK in a box that only has OK.
#include <algorithm>
#include <string>
#include <vector>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "res/resources.h"
#include "user/user.h"

namespace zp {

namespace {

// The dialog procedure finds the icon control by this id to send it STM_SETICON. The text
// control's -1 is never looked up.
constexpr SHORT kIconId = 20;
constexpr SHORT kTextId = -1;

struct Button {
    SHORT id;
    const char* label;
};

// The order here is the order on screen from left to right, and the default-button index counts in
// it. An unlisted type falls back to a single OK, so the list is never empty and size() - 1 in
// MessageBox cannot wrap.
std::vector<Button> ButtonsFor(UINT type) {
    switch (type & 0x0F) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default:
            return {{IDOK, "OK"}};
    }
}

// A null result means no icon, and the layout, the item list and WM_INITDIALOG all test for it.
// The three must agree, since STM_SETICON goes to a control that exists only when the name is set.
LPCSTR IconFor(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONHAND:
            return IDI_HAND;
        case MB_ICONQUESTION:
            return IDI_QUESTION;
        case MB_ICONEXCLAMATION:
            return IDI_EXCLAMATION;
        case MB_ICONASTERISK:
            return IDI_ASTERISK;
        default:
            return nullptr;
    }
}

}  // namespace

}  // namespace zp

using namespace zp;  // the dialog manager's own types, for the call of the API below

SHORT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    System& sys = Sys();
    const std::string body = text ? text : "";
    // Only a null caption becomes "Error"; an empty string stays an empty title.
    const std::string title = caption ? caption : "Error";
    sys.trace().Line("messagebox %s %s 0x%04X", Trace::Quote(title).c_str(),
                     Trace::Quote(body).c_str(), style);
    // The refusal comes before any DC is taken, so there is nothing to release. The end line is
    // still traced, to pair with the opening one.
    if (owner && !IsWindow(owner)) {
        sys.trace().Diag("MessageBox: bad owner window 0x%04X", owner);
        sys.trace().Line("messagebox end 0");
        return 0;
    }

    const std::vector<Button> buttons = ButtonsFor(style);
    const LPCSTR iconName = IconFor(style);
    // Bits 8 to 11 hold the default button's index, clamped to the last button. MB_YESNO with
    // MB_DEFBUTTON3 gives 2, cut to 1, so No becomes the default.
    const size_t defIndex = std::min<size_t>((style >> 8) & 0x0F, buttons.size() - 1);
    bool hasCancel = false;
    for (const Button& b : buttons) hasCancel = hasCancel || b.id == IDCANCEL;

    // Measure in the system font, the font of the era's message boxes.
    HDC dc = GetDC(0);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // Text wraps at five eighths of the screen: 400 pixels on a screen 640 wide.
    const int maxText = sys.config().screenWidth * 5 / 8;
    RECT tr{0, 0, static_cast<SHORT>(maxText), 0};
    if (!body.empty())
        DrawText(dc, body.c_str(), static_cast<SHORT>(body.size()), &tr,
                 DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // Empty text is not measured, so its width stays 0, but it still takes one line of height.
    const int tw = tr.right - tr.left, th = body.empty() ? tm.tmHeight : tr.bottom - tr.top;
    // All buttons share one width, that of the widest label plus 16 and at least 64. The label is
    // measured with its '&', which only makes the button slightly wider.
    int bw = 64;
    for (const Button& b : buttons)
        bw = std::max<int>(
            bw, LOWORD(GetTextExtent(dc, b.label, static_cast<SHORT>(lstrlen(b.label)))) + 16);
    const int captionW =
        LOWORD(GetTextExtent(dc, title.c_str(), static_cast<SHORT>(title.size()))) + 48;
    // The font goes back before the DC is released, while dc is still valid.
    if (old) SelectObject(dc, old);
    ReleaseDC(0, dc);

    const int m = 12, iconSize = 32;
    const int bh = tm.tmHeight + 10;
    const int n = static_cast<int>(buttons.size());
    // Example with an icon, text of 200 by 16, a font 16 high and two 64-pixel buttons: textX is
    // 56, contentH 32 and textY 20. The button row is 140 wide, so clientW is 268 unless the
    // caption needs more; buttonsY is 56, bh 26 and clientH 94.
    const int textX = m + (iconName ? iconSize + m : 0);
    const int contentH = std::max(th, iconName ? iconSize : 0);
    const int textY = m + (contentH - th) / 2;
    const int buttonsW = n * bw + (n - 1) * m;
    const int clientW = std::max({textX + tw + m, buttonsW + 2 * m, captionW});
    const int buttonsY = m + contentH + m;
    const int clientH = buttonsY + bh + m;

    DialogTemplate tpl{};
    tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN |
                ((style & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
    tpl.x = 0;
    tpl.y = 0;
    tpl.cx = static_cast<int16_t>(clientW);
    tpl.cy = static_cast<int16_t>(clientH);
    tpl.caption = title;
    tpl.fontPoints = 0;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    if (iconName)
        tpl.items.push_back({kIconId, kStaticClass, "", child | SS_ICON | WS_GROUP,
                             static_cast<int16_t>(m),
                             static_cast<int16_t>(m + (contentH - iconSize) / 2),
                             static_cast<int16_t>(iconSize), static_cast<int16_t>(iconSize)});
    // SS_NOPREFIX must match the DT_NOPREFIX used in measuring, or an '&' in the text would vanish
    // and the width would be off. The extra pixel gives the word-wrapping static some slack.
    tpl.items.push_back({kTextId, kStaticClass, body, child | SS_LEFT | SS_NOPREFIX | WS_GROUP,
                         static_cast<int16_t>(textX), static_cast<int16_t>(textY),
                         static_cast<int16_t>(tw + 1), static_cast<int16_t>(th)});
    // In the example above the row starts at (268 - 140) / 2 = 64 and the second button stands at
    // 64 + 64 + 12 = 140.
    int x = (clientW - buttonsW) / 2;
    for (int i = 0; i < n; ++i) {
        // Only the first button opens a group, so the arrow keys move among the buttons and do not
        // wander to the text.
        DWORD bs = child | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                   (static_cast<size_t>(i) == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        tpl.items.push_back({buttons[i].id, kButtonClass, buttons[i].label, bs,
                             static_cast<int16_t>(x), static_cast<int16_t>(buttonsY),
                             static_cast<int16_t>(bw), static_cast<int16_t>(bh)});
        x += bw + m;
    }
    const SHORT defId = buttons[defIndex].id;
    const bool okOnly = (style & 0x0F) == MB_OK;
    const int screenW = sys.config().screenWidth, screenH = sys.config().screenHeight;

    // Everything is captured by value, so the procedure holds its own copies of the button list
    // and the flags.
    auto proc = [=](HWND box, UINT msg, WPARAM wp, LPARAM) -> BOOL {
        switch (msg) {
            // The template gives only the client size; the outer size with frame and caption is
            // known once the window exists, so centring waits until here.
            case WM_INITDIALOG: {
                RECT r;
                GetWindowRect(box, &r);
                const int w = r.right - r.left, h = r.bottom - r.top;
                MoveWindow(box, static_cast<SHORT>((screenW - w) / 2),
                           static_cast<SHORT>((screenH - h) / 2), static_cast<SHORT>(w),
                           static_cast<SHORT>(h), FALSE);
                if (iconName)
                    SendDlgItemMessage(box, kIconId, STM_SETICON, LoadIcon(0, iconName), 0);
                FocusDialogControl(box, GetDlgItem(box, defId), false);
                // FALSE says the focus is already set; TRUE would have the dialog manager choose a
                // control itself and override the default button.
                return FALSE;
            }
            case WM_COMMAND: {
                SHORT id = static_cast<SHORT>(wp);
                if (id == IDCANCEL && !hasCancel) {
                    // Escape and Close answer OK in a box that has only OK, nothing otherwise.
                    if (okOnly) EndDialog(box, IDOK);
                    return TRUE;
                }
                // Only the ids of the box's own buttons end it; any other command is swallowed. A
                // real Cancel button is also answered here, since the branch above is taken only
                // without one.
                for (const Button& b : buttons)
                    if (b.id == id) EndDialog(box, id);
                return TRUE;
            }
            default:
                return FALSE;
        }
    };
    SHORT result =
        CurrentDialogs().RunNative(tpl, owner, proc, std::string(), MSGF_MESSAGEBOX, true);
    // A negative result from the modal loop means the box failed, which MessageBox reports as 0.
    // No button has that id.
    if (result < 0) result = 0;
    sys.trace().Line("messagebox end %d", result);
    return result;
}
