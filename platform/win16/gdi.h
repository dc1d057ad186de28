// win16/gdi.h — DCs, drawing, bitmaps, brushes, pens, fonts and icons (defined in platform/gdi/).
//
// Included by win16.h, the one header the module includes.
#pragma once

#include "win16/types.h"

// Raster operations are 32-bit codes, so they travel as a DWORD; a 16-bit UINT would cut them.
// Bits 16 to 23 hold the truth table of the result, with source as 0xCC and destination as 0xAA:
// SRCAND is 0xCC & 0xAA = 0x88, SRCPAINT is 0xCC | 0xAA = 0xEE, SRCINVERT is 0xCC ^ 0xAA = 0x66.
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define PATCOPY 0x00F00021L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

// Indexes for GetStockObject, not handles: SelectObject needs the handle that GetStockObject
// returns for them.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

#define MM_TEXT 1
#define MM_ANISOTROPIC 8
#define ALTERNATE 1
#define WINDING 2
// The fill modes and the background modes share the values 1 and 2, so the compiler cannot catch
// one pair passed where the other belongs.
#define TRANSPARENT 1
#define OPAQUE 2

// Pairs with GetDC; a DC from CreateCompatibleDC goes to DeleteDC instead.
SHORT ReleaseDC(HWND hWnd, HDC hDC);
// A new memory DC holds a one-by-one monochrome bitmap, so a real bitmap must be selected into it
// before drawing has any useful effect.
HDC CreateCompatibleDC(HDC hDC);
BOOL DeleteDC(HDC hDC);
// Keep the returned handle and select it back before deleting the new object or its DC; an object
// must not be deleted while a DC still holds it.
HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject);  // the previous object, or 0
BOOL DeleteObject(HGDIOBJ hObject);
HGDIOBJ GetStockObject(SHORT nIndex);
SHORT GetObject(HGDIOBJ hObject, SHORT cbBuffer, LPVOID lpObject);
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName);
// Pass a window or screen DC here: a fresh memory DC is compatible with its own monochrome bitmap
// and would yield a monochrome one.
HBITMAP CreateCompatibleBitmap(HDC hDC, SHORT nWidth, SHORT nHeight);
BOOL BitBlt(HDC hDest, SHORT x, SHORT y, SHORT nWidth, SHORT nHeight, HDC hSrc, SHORT xSrc,
            SHORT ySrc, DWORD dwRop);
SHORT FillRect(HDC hDC, const RECT FAR* lpRect, HBRUSH hBrush);
SHORT FrameRect(HDC hDC, const RECT FAR* lpRect, HBRUSH hBrush);
void InvertRect(HDC hDC, const RECT FAR* lpRect);
HBRUSH CreateSolidBrush(COLORREF crColor);
HPEN CreatePen(SHORT nPenStyle, SHORT nWidth, COLORREF crColor);
SHORT SetMapMode(HDC hDC, SHORT nMapMode);
SHORT GetMapMode(HDC hDC);
DWORD SetWindowOrg(HDC hDC, SHORT x, SHORT y);
// Extents count only in a scalable mode such as MM_ANISOTROPIC, so set the mode first. Device x is
// (x - window origin) * viewport extent / window extent + viewport origin: with extents 100 and 50
// and zero origins, logical 40 lands on device 20.
DWORD SetWindowExt(HDC hDC, SHORT x, SHORT y);
DWORD SetViewportOrg(HDC hDC, SHORT x, SHORT y);
DWORD SetViewportExt(HDC hDC, SHORT x, SHORT y);
BOOL LPtoDP(HDC hDC, LPPOINT lpPoints, SHORT nCount);
DWORD MoveTo(HDC hDC, SHORT x, SHORT y);
// Starts at the position left by MoveTo or the previous LineTo and leaves the end point itself
// undrawn.
BOOL LineTo(HDC hDC, SHORT x, SHORT y);
BOOL Polygon(HDC hDC, const POINT FAR* lpPoints, SHORT nCount);
BOOL Rectangle(HDC hDC, SHORT left, SHORT top, SHORT right, SHORT bottom);
SHORT SetPolyFillMode(HDC hDC, SHORT nPolyFillMode);
COLORREF SetPixel(HDC hDC, SHORT x, SHORT y, COLORREF crColor);
COLORREF GetPixel(HDC hDC, SHORT x, SHORT y);
COLORREF SetTextColor(HDC hDC, COLORREF crColor);
COLORREF SetBkColor(HDC hDC, COLORREF crColor);
SHORT SetBkMode(HDC hDC, SHORT nBkMode);
BOOL TextOut(HDC hDC, SHORT x, SHORT y, LPCSTR lpString, SHORT nCount);
BOOL DrawIcon(HDC hDC, SHORT x, SHORT y, HICON hIcon);

#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define VARIABLE_PITCH 2
// The family sits in the high four bits and the pitch in the low ones, so both fit one byte:
// FF_SWISS | VARIABLE_PITCH is 0x22.
#define FF_SWISS 0x20
// A font by face name; nHeight negative gives the character height in pixels.
HFONT CreateFont(SHORT nHeight, SHORT nWidth, SHORT nEscapement, SHORT nOrientation, SHORT fnWeight,
                 BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet,
                 BYTE fbOutputPrecision, BYTE fbClipPrecision, BYTE fbQuality,
                 BYTE fbPitchAndFamily, LPCSTR lpszFace);
// tmHeight is ascent plus descent and already contains the internal leading; the external leading
// is extra, so lines are spaced by tmHeight + tmExternalLeading.
typedef struct tagTEXTMETRIC {
    SHORT tmHeight;
    SHORT tmAscent;
    SHORT tmDescent;
    SHORT tmInternalLeading;
    SHORT tmExternalLeading;
    SHORT tmAveCharWidth;
    SHORT tmMaxCharWidth;
} TEXTMETRIC, FAR* LPTEXTMETRIC;
BOOL GetTextMetrics(HDC hDC, LPTEXTMETRIC lptm);
DWORD GetTextExtent(HDC hDC, LPCSTR lpString, SHORT nCount);  // MAKELONG(cx, cy)
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
// Like DT_VCENTER, this takes effect only together with DT_SINGLELINE.
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
// Measures instead of drawing: the size needed is written back into the rectangle, so pass a copy
// if the original is still wanted.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
// Draws text in a rectangle; '&' marks a mnemonic (underlined) unless DT_NOPREFIX.
SHORT DrawText(HDC hDC, LPCSTR lpString, SHORT nCount, LPRECT lpRect, UINT uFormat);

// Resources the drawing layer makes objects of, and the system colours.
DWORD GetSysColor(SHORT nIndex);
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
