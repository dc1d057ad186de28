// win16/user.h — windows, messages, the queue, input, timers, hooks, painting, menus and procedure
// instances (defined in platform/user/).
//
// Included by win16.h, the one header the module includes.
#pragma once

#include "win16/types.h"

// Procedure instances (the type FARPROC is in win16/types.h).
FARPROC MakeProcInstance(WNDPROC lpProc, HINSTANCE hInstance);
// The overload is chosen by the exact callback signature. A dialog procedure differs from a window
// procedure only in its 16-bit BOOL result, so declaring the wrong return type silently picks the
// other overload.
FARPROC MakeProcInstance(DLGPROC lpProc, HINSTANCE hInstance);
FARPROC MakeProcInstance(TIMERPROC lpProc, HINSTANCE hInstance);
FARPROC MakeProcInstance(HOOKPROC lpProc, HINSTANCE hInstance);
// Free an instance only after its last use: the dialog has closed, the timer is killed or the hook
// removed. Since each MakeProcInstance call makes a new one, each needs its own free.
void FreeProcInstance(FARPROC lpProc);

// An entry of another module, found by name.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// The window procedure is stored here directly as a WNDPROC, without a procedure instance, unlike
// dialog, timer and hook callbacks.
typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    SHORT cbClsExtra;
    SHORT cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // The plus one keeps 0 free to mean no background brush: colour index 5 is stored as 6.
    // Handles start at 0x0100, so the two kinds cannot collide.
    HBRUSH hbrBackground;  // a brush, or a system colour index plus one
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, FAR* LPWNDCLASS;

// Must succeed before a window of the class is created; unregister only once its windows are gone.
BOOL RegisterClass(const WNDCLASS FAR* lpWndClass);
BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance);
// The window procedure already receives WM_CREATE during this call, before the caller has the
// returned handle, so code run from there must use its own hWnd argument.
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

// Runs the window procedure and returns its result, while PostMessage only queues the message and
// reports whether it was queued.
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Waits for a message and returns 0 for WM_QUIT, which is what ends a message loop; PeekMessage
// returns at once when the queue is empty.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Call before DispatchMessage, or the window gets key messages but no WM_CHAR.
BOOL TranslateMessage(const MSG FAR* lpMsg);
LONG DispatchMessage(const MSG FAR* lpMsg);
void PostQuitMessage(SHORT nExitCode);
DWORD GetMessagePos(void);
LONG GetMessageTime(void);
// Milliseconds that wrap after about 49.7 days. Compare by unsigned subtraction, which survives
// the wrap: 0x00000010 - 0xFFFFFFF0 is 0x20, or 32 ms.
DWORD GetTickCount(void);
UINT RegisterWindowMessage(LPCSTR lpString);

// The interval is a 16-bit count of milliseconds, so 65535, about 65 seconds, is the longest;
// longer waits must count ticks.
UINT SetTimer(HWND hWnd, UINT nIDEvent, UINT uElapse, FARPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT nIDEvent);

FARPROC SetWindowsHook(SHORT nFilterType, FARPROC lpfnHook);
BOOL UnhookWindowsHook(SHORT nHook, FARPROC lpfnHook);
// Passes the event on to the next hook, using the address of the variable that holds what
// SetWindowsHook returned; a hook must do this for negative codes.
LONG DefHookProc(SHORT code, WORD wParam, LPMSG lParam, FARPROC FAR* lplpfnNextHook);
BOOL CallMsgFilter(LPMSG lpMsg, SHORT nCode);

SHORT GetSystemMetrics(SHORT nIndex);

HCURSOR SetCursor(HCURSOR hCursor);
void GetCursorPos(LPPOINT lpPoint);
void SetCursorPos(SHORT x, SHORT y);
HWND SetCapture(HWND hWnd);
void ReleaseCapture(void);
HWND GetCapture(void);
// The high bit means the key is down, so a SHORT below 0 is the test; the low bit is the toggle
// state.
SHORT GetKeyState(SHORT nVirtKey);

BOOL ShowWindow(HWND hWnd, SHORT nCmdShow);
void MoveWindow(HWND hWnd, SHORT x, SHORT y, SHORT nWidth, SHORT nHeight, BOOL bRepaint);
// Gives screen coordinates, whereas GetClientRect starts at 0, 0, so its right and bottom are the
// width and height.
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
// Indexes from 0 up are byte offsets into the cbWndExtra space of the class and must stay inside
// it.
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
// Marks the update region as valid. A WM_PAINT handler that skips it is sent WM_PAINT again and
// again; each call needs its EndPaint.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
void EndPaint(HWND hWnd, const PAINTSTRUCT FAR* lpPaint);
void MessageBeep(UINT uType);

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);  // previous state, or -1

// Left and top are inside, right and bottom are not: for a rectangle from 0 to 10, x = 9 hits and
// x = 10 misses.
BOOL PtInRect(const RECT FAR* lpRect, POINT pt);
void CopyRect(LPRECT lpDst, const RECT FAR* lpSrc);
void SetRect(LPRECT lpRect, SHORT left, SHORT top, SHORT right, SHORT bottom);
BOOL IsRectEmpty(const RECT FAR* lpRect);

// Each DC taken here must go back through ReleaseDC with the same window.
HDC GetDC(HWND hWnd);  // the window's client area; GetDC(0) is the screen
