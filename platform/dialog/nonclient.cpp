// nonclient.cpp — the non-client painter: frames, caption bars and system-menu boxes in the
// flat look of the era. A one-pixel border is black; a dialog frame is a black line, a band in
// the caption colour (navy while active, white while not) and a black line; a caption bar is
// navy with white centred text while active, white with black text while not, over a black
// line; a system menu is a grey box with a bar at the caption's left.
//
// The sizes come from the window manager (the client area's place inside the window), so the
// painter never disagrees with it about where the frame ends.
#include <string>

#include "core/system.h"
#include "dialog/dialog_internal.h"
#include "gdi/gdi.h"
#include "user/user.h"

namespace zp {

namespace {

void Frame(HDC hdc, int l, int t, int r, int b, COLORREF c) {
    FillSolid(hdc, l, t, r, t + 1, c);
    FillSolid(hdc, l, b - 1, r, b, c);
    FillSolid(hdc, l, t, l + 1, b, c);
    FillSolid(hdc, r - 1, t, r, b, c);
}

void SystemMenuBox(HDC hdc, int x, int y, int size) {
    FillSolid(hdc, x, y, x + size, y + size, kFace);
    FillSolid(hdc, x + size, y, x + size + 1, y + size, kBlack);
    const int bw = size * 2 / 3, bx = x + (size - bw) / 2, by = y + size / 2 - 2;
    Frame(hdc, bx, by, bx + bw, by + 4, kBlack);
    FillSolid(hdc, bx + 1, by + 1, bx + bw - 1, by + 3, kWhite);
    FillSolid(hdc, bx + 1, by + 4, bx + bw + 1, by + 5, kShadow);
    FillSolid(hdc, bx + bw, by + 1, bx + bw + 1, by + 5, kShadow);
}

}  // namespace

void PaintNonClient(HWND hwnd, bool active) {
    if (!IsWindow(hwnd)) return;
    const DWORD style = StyleOf(hwnd);
    const DWORD ex = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    POINT co{0, 0};
    ClientToScreen(hwnd, &co);
    const int W = wr.right - wr.left, H = wr.bottom - wr.top;
    const int f = co.x - wr.left;  // frame width on each side
    const int top = co.y - wr.top;
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? top - f : 0;
    if (f <= 0 && caption <= 0) return;

    HDC hdc = Sys().user().WindowDC(hwnd, /*clientArea=*/false, "GetWindowDC");
    if (!hdc) return;
    const COLORREF band = active ? kNavy : kWhite;
    if (f == 1) {
        Frame(hdc, 0, 0, W, H, kBlack);
    } else if (f >= 2) {
        const bool dialogFrame =
            (ex & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER));
        const COLORREF fill = dialogFrame ? band : kFace;
        Frame(hdc, 0, 0, W, H, kBlack);
        for (int k = 1; k < f - 1; ++k) Frame(hdc, k, k, W - k, H - k, fill);
        Frame(hdc, f - 1, f - 1, W - f + 1, H - f + 1, kBlack);
    }
    if (caption > 1) {
        const int l = f, t = f, r = W - f, b = f + caption;
        FillSolid(hdc, l, t, r, b - 1, band);
        FillSolid(hdc, l, b - 1, r, b, kBlack);
        int textLeft = l;
        if (style & WS_SYSMENU) {
            SystemMenuBox(hdc, l, t, caption - 1);
            textLeft = l + caption;
        }
        std::string text = Sys().user().Text(hwnd);
        if (!text.empty()) {
            HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, active ? kWhite : kBlack);
            RECT tr{static_cast<SHORT>(textLeft), static_cast<SHORT>(t), static_cast<SHORT>(r),
                    static_cast<SHORT>(b - 1)};
            DrawText(hdc, text.c_str(), static_cast<SHORT>(text.size()), &tr,
                     DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
            if (old) SelectObject(hdc, old);
        }
    }
    ReleaseDC(hwnd, hdc);
}

}  // namespace zp
