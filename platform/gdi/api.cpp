// api.cpp — the legacy GDI functions of win16.h section 9; each forwards to the current
// system's Gdi, where the behaviour is documented.
#include "core/system.h"
#include "gdi/gdi.h"
#include "win16.h"

using zp::Sys;

// Pairs with GetDC and its kin, while a DC from CreateCompatibleDC is ended with DeleteDC.
SHORT ReleaseDC(HWND hWnd, HDC hDC) { return Sys().gdi().ApiReleaseDC(hWnd, hDC); }
HDC CreateCompatibleDC(HDC hDC) { return Sys().gdi().ApiCreateCompatibleDC(hDC); }
BOOL DeleteDC(HDC hDC) { return Sys().gdi().ApiDeleteDC(hDC); }
// Returns the object that was selected before. Callers keep it and select it back before they
// release the DC or delete their own object, as the static's Paint and MessageBox do with fonts.
HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject) { return Sys().gdi().ApiSelectObject(hDC, hObject); }
// The object must not be selected in a DC at this point; the help viewer puts the old font back
// first.
BOOL DeleteObject(HGDIOBJ hObject) { return Sys().gdi().ApiDeleteObject(hObject); }
HGDIOBJ GetStockObject(SHORT nIndex) { return Sys().gdi().ApiGetStockObject(nIndex); }
SHORT GetObject(HGDIOBJ hObject, SHORT cbBuffer, LPVOID lpObject) {
    return Sys().gdi().ApiGetObject(hObject, cbBuffer, lpObject);
}
// Pass a screen DC for a colour bitmap: a fresh memory DC holds a monochrome one, and the result
// would be monochrome too.
HBITMAP CreateCompatibleBitmap(HDC hDC, SHORT nWidth, SHORT nHeight) {
    return Sys().gdi().ApiCreateCompatibleBitmap(hDC, nWidth, nHeight);
}
// One width and height serve both source and destination, so nothing is stretched.
BOOL BitBlt(HDC hDest, SHORT x, SHORT y, SHORT nWidth, SHORT nHeight, HDC hSrc, SHORT xSrc,
            SHORT ySrc, DWORD dwRop) {
    return Sys().gdi().ApiBitBlt(hDest, x, y, nWidth, nHeight, hSrc, xSrc, ySrc, dwRop);
}
// The right and bottom edges are left out: a rectangle 0, 0, 10, 10 fills pixels 0 to 9 each way.
SHORT FillRect(HDC hDC, const RECT FAR* lpRect, HBRUSH hBrush) {
    return Sys().gdi().ApiFillRect(hDC, lpRect, hBrush);
}
SHORT FrameRect(HDC hDC, const RECT FAR* lpRect, HBRUSH hBrush) {
    return Sys().gdi().ApiFrameRect(hDC, lpRect, hBrush);
}
// Inverting the same rectangle twice restores it, which suits temporary marks.
void InvertRect(HDC hDC, const RECT FAR* lpRect) { Sys().gdi().ApiInvertRect(hDC, lpRect); }
// The caller owns the brush and ends it with DeleteObject.
HBRUSH CreateSolidBrush(COLORREF crColor) { return Sys().gdi().ApiCreateSolidBrush(crColor); }
HPEN CreatePen(SHORT nPenStyle, SHORT nWidth, COLORREF crColor) {
    return Sys().gdi().ApiCreatePen(nPenStyle, nWidth, crColor);
}
SHORT SetMapMode(HDC hDC, SHORT nMapMode) { return Sys().gdi().ApiSetMapMode(hDC, nMapMode); }
SHORT GetMapMode(HDC hDC) { return Sys().gdi().ApiGetMapMode(hDC); }
DWORD SetWindowOrg(HDC hDC, SHORT x, SHORT y) { return Sys().gdi().ApiSetWindowOrg(hDC, x, y); }
// Extents count only in the isotropic and anisotropic modes, so set the map mode first. With zero
// origins, a window extent of 100 and a viewport extent of 200 put logical x 50 at device x 100.
DWORD SetWindowExt(HDC hDC, SHORT x, SHORT y) { return Sys().gdi().ApiSetWindowExt(hDC, x, y); }
DWORD SetViewportOrg(HDC hDC, SHORT x, SHORT y) { return Sys().gdi().ApiSetViewportOrg(hDC, x, y); }
DWORD SetViewportExt(HDC hDC, SHORT x, SHORT y) { return Sys().gdi().ApiSetViewportExt(hDC, x, y); }
// The points are converted in place, overwriting the caller's array.
BOOL LPtoDP(HDC hDC, LPPOINT lpPoints, SHORT nCount) {
    return Sys().gdi().ApiLPtoDP(hDC, lpPoints, nCount);
}
DWORD MoveTo(HDC hDC, SHORT x, SHORT y) { return Sys().gdi().ApiMoveTo(hDC, x, y); }
// The line stops short of its end point, but the current position moves there, so successive calls
// join up.
BOOL LineTo(HDC hDC, SHORT x, SHORT y) { return Sys().gdi().ApiLineTo(hDC, x, y); }
// The figure is closed from the last point to the first, so the first need not be repeated.
BOOL Polygon(HDC hDC, const POINT FAR* lpPoints, SHORT nCount) {
    return Sys().gdi().ApiPolygon(hDC, lpPoints, nCount);
}
BOOL Rectangle(HDC hDC, SHORT left, SHORT top, SHORT right, SHORT bottom) {
    return Sys().gdi().ApiRectangle(hDC, left, top, right, bottom);
}
SHORT SetPolyFillMode(HDC hDC, SHORT nPolyFillMode) {
    return Sys().gdi().ApiSetPolyFillMode(hDC, nPolyFillMode);
}
COLORREF SetPixel(HDC hDC, SHORT x, SHORT y, COLORREF crColor) {
    return Sys().gdi().ApiSetPixel(hDC, x, y, crColor);
}
COLORREF GetPixel(HDC hDC, SHORT x, SHORT y) { return Sys().gdi().ApiGetPixel(hDC, x, y); }
COLORREF SetTextColor(HDC hDC, COLORREF crColor) {
    return Sys().gdi().ApiSetTextColor(hDC, crColor);
}
COLORREF SetBkColor(HDC hDC, COLORREF crColor) { return Sys().gdi().ApiSetBkColor(hDC, crColor); }
SHORT SetBkMode(HDC hDC, SHORT nBkMode) { return Sys().gdi().ApiSetBkMode(hDC, nBkMode); }
BOOL TextOut(HDC hDC, SHORT x, SHORT y, LPCSTR lpString, SHORT nCount) {
    return Sys().gdi().ApiTextOut(hDC, x, y, lpString, nCount);
}
BOOL DrawIcon(HDC hDC, SHORT x, SHORT y, HICON hIcon) {
    return Sys().gdi().ApiDrawIcon(hDC, x, y, hIcon);
}
// The unnamed parameters (escapement, orientation, character set, precisions, quality, pitch and
// family) are accepted for the signature and dropped, so they cannot affect the font. A negative
// height asks for character height, as the help viewer's -11 does.
HFONT CreateFont(SHORT nHeight, SHORT nWidth, SHORT, SHORT, SHORT fnWeight, BYTE fbItalic,
                 BYTE fbUnderline, BYTE fbStrikeOut, BYTE, BYTE, BYTE, BYTE, BYTE,
                 LPCSTR lpszFace) {
    return Sys().gdi().ApiCreateFont(nHeight, nWidth, fnWeight, fbItalic, fbUnderline, fbStrikeOut,
                                     lpszFace);
}
BOOL GetTextMetrics(HDC hDC, LPTEXTMETRIC lptm) { return Sys().gdi().ApiGetTextMetrics(hDC, lptm); }
// The width is in the low word and the height in the high word; MessageBox takes LOWORD for its
// widths.
DWORD GetTextExtent(HDC hDC, LPCSTR lpString, SHORT nCount) {
    return Sys().gdi().ApiGetTextExtent(hDC, lpString, nCount);
}
// With DT_CALCRECT nothing is drawn and the rectangle is rewritten to fit the text, which is how
// MessageBox measures its body. The rectangle must therefore be writable.
SHORT DrawText(HDC hDC, LPCSTR lpString, SHORT nCount, LPRECT lpRect, UINT uFormat) {
    return Sys().gdi().ApiDrawText(hDC, lpString, nCount, lpRect, uFormat);
}
