// win16.h — the legacy API surface that the module calls.
//
// This header is the one seam between the two zones of the code: the module
// (frame/, saver/, password/, arrow/), written in the style of a 16-bit
// windowed program, and platform/, the modern C++ layer that emulates the old
// system. Types keep their 16-bit widths: handles, WPARAM, UINT and message
// numbers are 16 bits, LPARAM and LRESULT 32 bits. Numeric constants are the
// old platform's own values.
//
// Sections:  1 basic types   2 structures   3 callbacks and procedure instances
//            4 messages      5 styles       6 KERNEL   7 USER windows/messages
//            8 USER dialogs  9 GDI          10 MMSYSTEM, help, pen
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- 1 basic types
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

// ---------------------------------------------------------------- 2 structures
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

// ------------------------------------------ 3 callbacks and procedure instances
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

FARPROC MakeProcInstance(WNDPROC lpProc, HINSTANCE hInstance);
FARPROC MakeProcInstance(DLGPROC lpProc, HINSTANCE hInstance);
FARPROC MakeProcInstance(TIMERPROC lpProc, HINSTANCE hInstance);
FARPROC MakeProcInstance(HOOKPROC lpProc, HINSTANCE hInstance);
void FreeProcInstance(FARPROC lpProc);

// ---------------------------------------------------------------- 4 messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_NEXTDLGCTL 0x0028
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_USER 0x0400

// WM_ACTIVATE word parameter
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Mouse-message key state (word parameter)
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Hit-test codes
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3

// Scroll codes
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

// Virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F10 0x79
#define VK_F12 0x7B

// System commands
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150

// Control messages (numbers repeat across classes)
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_LIMITTEXT (WM_USER + 21)
#define EM_SETPASSWORDCHAR (WM_USER + 28)
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// Notifications
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501

// WM_GETDLGCODE results
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---------------------------------------------------------------- 5 styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_LEFTTEXT 0x20L

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L

#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_SIMPLE 0x0BL
#define SS_NOPREFIX 0x80L

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5

// GetWindowWord / GetWindowLong offsets
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// System metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_PENWINDOWS 41

// System colours
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20

// Menus
#define MF_BYCOMMAND 0x0000
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_BYPOSITION 0x0400

// Message boxes
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

// Hooks
#define WH_MSGFILTER (-1)
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_MOVE 3
#define MSGF_SIZE 4
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6

// Stock resources of the system
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

// Resource types
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// ---------------------------------------------------------------- 6 KERNEL
// Resources of a module instance. Names and types match without regard to
// case; a damaged resource is not found or not loaded (0 / NULL).
HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpName, LPCSTR lpType);
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo);
LPSTR LockResource(HGLOBAL hResData);  // NULL on failure; counts a lock
BOOL GlobalUnlock(HGLOBAL hMem);       // undoes one lock; FALSE when none left
BOOL FreeResource(HGLOBAL hResData);   // FALSE on success, as the platform gave it
DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo);
// Copies at most nBufferMax - 1 characters and a zero; 0 when the text is absent.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax);

// Private-profile (INI) files, in the platform's settings directory.
UINT GetPrivateProfileInt(LPCSTR lpSection, LPCSTR lpKey, int nDefault, LPCSTR lpFile);
int GetPrivateProfileString(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault, LPSTR lpReturned,
                            int nSize, LPCSTR lpFile);
BOOL WritePrivateProfileString(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpValue, LPCSTR lpFile);

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

int lstrlen(LPCSTR lpString);
int lstrcmpi(LPCSTR a, LPCSTR b);
int lstrcmp(LPCSTR a, LPCSTR b);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR AnsiUpper(LPSTR lpString);
LPSTR AnsiLower(LPSTR lpString);
// Formats into lpOut (at most 1024 bytes, as the platform limits it).
// Supports %d %u %x %X %c %s with flags, width, and the l size prefix;
// integer arguments without l are 16-bit.
int wsprintf(LPSTR lpOut, LPCSTR lpFormat, ...);

// ---------------------------------------------------------------- 7 USER
typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    SHORT cbClsExtra;
    SHORT cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;  // a brush, or a system colour index plus one
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, FAR* LPWNDCLASS;

BOOL RegisterClass(const WNDCLASS FAR* lpWndClass);
BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance);
HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                    SHORT x, SHORT y, SHORT nWidth, SHORT nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, LPVOID lpParam);
HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, SHORT x, SHORT y,
                  SHORT nWidth, SHORT nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                  LPVOID lpParam);
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL TranslateMessage(const MSG FAR* lpMsg);
LONG DispatchMessage(const MSG FAR* lpMsg);
void PostQuitMessage(SHORT nExitCode);
DWORD GetMessagePos(void);
LONG GetMessageTime(void);
DWORD GetTickCount(void);
UINT RegisterWindowMessage(LPCSTR lpString);

UINT SetTimer(HWND hWnd, UINT nIDEvent, UINT uElapse, FARPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT nIDEvent);

FARPROC SetWindowsHook(SHORT nFilterType, FARPROC lpfnHook);
BOOL UnhookWindowsHook(SHORT nHook, FARPROC lpfnHook);
LONG DefHookProc(SHORT code, WORD wParam, LPMSG lParam, FARPROC FAR* lplpfnNextHook);
BOOL CallMsgFilter(LPMSG lpMsg, SHORT nCode);

SHORT GetSystemMetrics(SHORT nIndex);
DWORD GetSysColor(SHORT nIndex);

HCURSOR SetCursor(HCURSOR hCursor);
void GetCursorPos(LPPOINT lpPoint);
void SetCursorPos(SHORT x, SHORT y);
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
HWND SetCapture(HWND hWnd);
void ReleaseCapture(void);
HWND GetCapture(void);
SHORT GetKeyState(SHORT nVirtKey);

BOOL ShowWindow(HWND hWnd, SHORT nCmdShow);
void MoveWindow(HWND hWnd, SHORT x, SHORT y, SHORT nWidth, SHORT nHeight, BOOL bRepaint);
void GetWindowRect(HWND hWnd, LPRECT lpRect);
void GetClientRect(HWND hWnd, LPRECT lpRect);
void ScreenToClient(HWND hWnd, LPPOINT lpPoint);
void ClientToScreen(HWND hWnd, LPPOINT lpPoint);
HWND GetParent(HWND hWnd);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// Children are kept in creation order (GW_CHILD gives the first created);
// top-level windows in z-order, topmost first.
HWND GetWindow(HWND hWnd, UINT uCmd);
WORD GetWindowWord(HWND hWnd, SHORT nIndex);
LONG GetWindowLong(HWND hWnd, SHORT nIndex);
void SetWindowText(HWND hWnd, LPCSTR lpString);
SHORT GetWindowText(HWND hWnd, LPSTR lpString, SHORT nMaxCount);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);  // TRUE when the window was disabled before
BOOL IsWindowEnabled(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
HWND SetFocus(HWND hWnd);
HWND GetFocus(void);
HWND GetActiveWindow(void);
HWND SetActiveWindow(HWND hWnd);
void UpdateWindow(HWND hWnd);
void InvalidateRect(HWND hWnd, const RECT FAR* lpRect, BOOL bErase);
void ValidateRect(HWND hWnd, const RECT FAR* lpRect);
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
void EndPaint(HWND hWnd, const PAINTSTRUCT FAR* lpPaint);
void MessageBeep(UINT uType);

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);  // previous state, or -1

BOOL PtInRect(const RECT FAR* lpRect, POINT pt);
void CopyRect(LPRECT lpDst, const RECT FAR* lpSrc);
void SetRect(LPRECT lpRect, SHORT left, SHORT top, SHORT right, SHORT bottom);
BOOL IsRectEmpty(const RECT FAR* lpRect);

// ---------------------------------------------------------------- 8 USER dialogs
// Runs a dialog template of the instance modally; -1 when it cannot be made.
SHORT DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, FARPROC lpDialogFunc);
void EndDialog(HWND hDlg, SHORT nResult);
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg);
LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetDlgItem(HWND hDlg, SHORT nIDDlgItem);
SHORT GetDlgCtrlID(HWND hWnd);
LONG SendDlgItemMessage(HWND hDlg, SHORT nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND hDlg, SHORT nIDDlgItem, LPCSTR lpString);
SHORT GetDlgItemText(HWND hDlg, SHORT nIDDlgItem, LPSTR lpString, SHORT nMaxCount);
void SetDlgItemInt(HWND hDlg, SHORT nIDDlgItem, UINT uValue, BOOL bSigned);
UINT GetDlgItemInt(HWND hDlg, SHORT nIDDlgItem, BOOL FAR* lpTranslated, BOOL bSigned);
void CheckDlgButton(HWND hDlg, SHORT nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, SHORT nIDButton);
SHORT MessageBox(HWND hWndParent, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

// ---------------------------------------------------------------- 9 GDI
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define PATCOPY 0x00F00021L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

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
#define TRANSPARENT 1
#define OPAQUE 2

HDC GetDC(HWND hWnd);  // the window's client area; GetDC(0) is the screen
SHORT ReleaseDC(HWND hWnd, HDC hDC);
HDC CreateCompatibleDC(HDC hDC);
BOOL DeleteDC(HDC hDC);
HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject);  // the previous object, or 0
BOOL DeleteObject(HGDIOBJ hObject);
HGDIOBJ GetStockObject(SHORT nIndex);
SHORT GetObject(HGDIOBJ hObject, SHORT cbBuffer, LPVOID lpObject);
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName);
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
DWORD SetWindowExt(HDC hDC, SHORT x, SHORT y);
DWORD SetViewportOrg(HDC hDC, SHORT x, SHORT y);
DWORD SetViewportExt(HDC hDC, SHORT x, SHORT y);
BOOL LPtoDP(HDC hDC, LPPOINT lpPoints, SHORT nCount);
DWORD MoveTo(HDC hDC, SHORT x, SHORT y);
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
#define FF_SWISS 0x20
// A font by face name; nHeight negative gives the character height in pixels.
HFONT CreateFont(SHORT nHeight, SHORT nWidth, SHORT nEscapement, SHORT nOrientation, SHORT fnWeight,
                 BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet,
                 BYTE fbOutputPrecision, BYTE fbClipPrecision, BYTE fbQuality,
                 BYTE fbPitchAndFamily, LPCSTR lpszFace);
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
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
// Draws text in a rectangle; '&' marks a mnemonic (underlined) unless DT_NOPREFIX.
SHORT DrawText(HDC hDC, LPCSTR lpString, SHORT nCount, LPRECT lpRect, UINT uFormat);

// ---------------------------------------------------------------- 10 MMSYSTEM, help, pen
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
BOOL sndPlaySound(LPCSTR lpszSoundName, UINT uFlags);

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD dwData);

#define RPA_DEFAULT 1

// ---------------------------------------------------------------- the module's entry
// Defined by the module; the platform's start-up calls it.
SHORT PASCAL WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine,
                     SHORT nCmdShow);
