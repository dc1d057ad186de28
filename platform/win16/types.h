// win16/types.h — the basic types, the structures and the callback types of the API, with their
// 16-bit widths.
//
// Included by win16.h, the one header the module includes.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- basic types
#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define VOID void

typedef int16_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t UINT;
typedef int16_t SHORT;
typedef WORD WPARAM;
typedef LONG LPARAM;
typedef LONG LRESULT;
typedef DWORD COLORREF;
typedef char FAR* LPSTR;
typedef const char FAR* LPCSTR;
typedef void FAR* LPVOID;

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL 0
#endif

// Every handle is a 16-bit value. The platform never hands out a value below
// 0x0100, so the small numbers stay free for system colours (class
// backgrounds) and integer resource names.
typedef WORD HANDLE;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBITMAP;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HFONT;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HMENU;
typedef HANDLE HRSRC;
typedef HANDLE HGLOBAL;

// The formatter reads "(l) & 0xFFFF" as a cast of a reference: these lines are laid out by hand.
// clang-format off
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) MAKELONG(lo, hi)
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
// clang-format on

// Integer resource names travel as pointers whose value is below 0x10000.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p)) <= 0xFFFF)

// ---------------------------------------------------------------- structures
typedef struct tagPOINT {
    SHORT x;
    SHORT y;
} POINT, FAR* LPPOINT;

typedef struct tagRECT {
    SHORT left;
    SHORT top;
    SHORT right;
    SHORT bottom;
} RECT, FAR* LPRECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, FAR* LPMSG;

typedef struct tagBITMAP {
    SHORT bmType;
    SHORT bmWidth;
    SHORT bmHeight;
    SHORT bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    LPVOID bmBits;
} BITMAP, FAR* LPBITMAP;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, FAR* LPPAINTSTRUCT;

// -------------------------------------------- callbacks and procedure instances
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef WORD(CALLBACK* TIMERPROC)(HWND, UINT, UINT, DWORD);
// A message-filter hook: (filter code, word, the message being filtered).
typedef LONG(CALLBACK* HOOKPROC)(SHORT, WORD, LPMSG);

// A procedure instance: a callable thunk that binds a callback to the module
// instance. The platform owns every instance; MakeProcInstance makes a new
// one per call and FreeProcInstance frees it. Calling a freed instance is a
// caller fault: it is traced and does nothing.
//
// An entry that GetProcAddress finds in another module is also a FARPROC;
// such an entry takes two words, and is called as (*lpfn)(a, b).
struct tagPROCINSTANCE {
    WORD wId;  // the platform's serial number of this instance
    LONG operator()(WORD a, WORD b) const;
};
typedef struct tagPROCINSTANCE FAR* FARPROC;
