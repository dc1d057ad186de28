// drawing.cpp — what the controls and the non-client painter draw alike: a control's
// WM_PAINT and WM_ERASEBKGND, solid fills, the dotted focus frame and the font of a control.
#include "dialog/dialog_internal.h"

namespace zp {

// A true return means the message is answered and *result is the window procedure's return value;
// on false *result is left unset.
bool HandlePaintMessages(HWND hwnd, UINT msg, ControlState& st, ControlPainter paint,
                         LRESULT* result) {
    // Claims the erase without drawing, so the painter has to cover the whole client area itself.
    if (msg == WM_ERASEBKGND) {
        *result = 1;
        return true;
    }
    if (msg != WM_PAINT) return false;
    *result = 0;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return true;
    RECT client;
    GetClientRect(hwnd, &client);
    paint(hdc, hwnd, st, client);
    EndPaint(hwnd, &ps);
    return true;
}

void FillSolid(HDC hdc, int left, int top, int right, int bottom, COLORREF c) {
    if (right <= left || bottom <= top) return;
    HBRUSH br = CreateSolidBrush(c);
    if (!br) return;
    RECT r{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
           static_cast<SHORT>(bottom)};
    FillRect(hdc, &r, br);
    DeleteObject(br);
}

// The count k runs on around all four sides and each side starts one pixel past the last corner,
// so the alternation carries through the corners. A 4 by 3 rectangle visits 4 + 2 + 3 + 1 = 10
// pixels and sets 5.
void DrawFocusDots(HDC hdc, const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    int k = 0;
    auto dot = [&](int x, int y) {
        if ((k++ & 1) == 0) SetPixel(hdc, static_cast<SHORT>(x), static_cast<SHORT>(y), kBlack);
    };
    for (int x = r.left; x < r.right; ++x) dot(x, r.top);
    for (int y = r.top + 1; y < r.bottom; ++y) dot(r.right - 1, y);
    for (int x = r.right - 2; x >= r.left; --x) dot(x, r.bottom - 1);
    for (int y = r.bottom - 2; y > r.top; --y) dot(r.left, y);
}

// Returns 0 when there was no font to select, which tells the caller to restore nothing.
HGDIOBJ SelectFontFor(HDC hdc, HFONT font) { return font ? SelectObject(hdc, font) : 0; }

}  // namespace zp
