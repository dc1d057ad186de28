/* skeleton.cpp -- the screen-saver frame: program entry and run modes, the saver
 * window class, the F1 help hook and the default saver window procedure.
 *
 * WINMAIN decides from the command line whether to run the saver or its
 * configuration dialog; DEFSCREENSAVERPROC decides when a running saver ends.
 */
#include "frame/skeleton.h"

#include "password/password.h"

/* ------------------------------------------------------------ frame globals */

HINSTANCE hMainInstance;
HWND hMainWindow;
char szAppName[40];
WORD MyHelpMessage;
FARPROC fpMessageFilter;
FARPROC _fnNextMsgFilterHookFunc;

/* State of DEFSCREENSAVERPROC. There is only ever one saver window. */
static BOOL bMouseBaselineSet; /* a baseline cursor position has been recorded */
static POINT ptMouseBaseline;  /* the baseline, in screen coordinates */
static BOOL bClosing;          /* a close attempt runs, or succeeded */

static char szClassName[] = "WindowsScreenSaverClass";

/* ------------------------------------------------------------ entry */

SHORT PASCAL WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine,
                     SHORT nCmdShow)
{
    static char szEmpty[1];
    HMODULE hPenWin;
    FARPROC lpfnRegisterPenApp;
    MSG msg;
    SHORT nExitCode;

    hMainInstance = hInstance;

    /* Be pen aware where the pen extensions are installed. */
    lpfnRegisterPenApp = NULL;
    hPenWin = (HMODULE)GetSystemMetrics(SM_PENWINDOWS);
    if (hPenWin) {
        lpfnRegisterPenApp = GetProcAddress(hPenWin, "RegisterPenApp");
        if (lpfnRegisterPenApp)
            (*lpfnRegisterPenApp)(RPA_DEFAULT, TRUE);
    }

    LoadString(hInstance, IDS_APPNAME, szAppName, sizeof(szAppName));

    /* F1 in any of our dialogs posts this message to the dialog. */
    MyHelpMessage = RegisterWindowMessage(szAppName);
    if (MyHelpMessage) {
        fpMessageFilter = MakeProcInstance(HELPMESSAGEFILTERHOOKFUNCTION, hMainInstance);
        if (fpMessageFilter)
            _fnNextMsgFilterHookFunc = SetWindowsHook(WH_MSGFILTER, fpMessageFilter);
    }

    /* The whole command line is the keyword; a missing one counts as empty. */
    if (!lpszCmdLine)
        lpszCmdLine = szEmpty;

    if (!lstrcmpi(lpszCmdLine, "/s") || !lstrcmpi(lpszCmdLine, "-s") ||
        !lstrcmpi(lpszCmdLine, "s")) {
        nExitCode = 0;
        if (AppInit(hInstance, hPrevInstance, nCmdShow, lpszCmdLine)) {
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            nExitCode = (SHORT)msg.wParam;
        }
    } else if (!lstrcmpi(lpszCmdLine, "/c") || !lstrcmpi(lpszCmdLine, "-c") ||
               !lstrcmpi(lpszCmdLine, "c")) {
        nExitCode = DoConfigureDialog(hInstance, TRUE);
    } else {
        nExitCode = DoConfigureDialog(hInstance, FALSE);
    }

    if (lpfnRegisterPenApp)
        (*lpfnRegisterPenApp)(RPA_DEFAULT, FALSE);

    if (fpMessageFilter) {
        UnhookWindowsHook(WH_MSGFILTER, fpMessageFilter);
        FreeProcInstance(fpMessageFilter);
    }

    return nExitCode;
}

/* ------------------------------------------------------------ run mode */

BOOL AppInit(HINSTANCE hInst, HINSTANCE hPrev, SHORT nCmdShow, LPSTR lpszCmdLine)
{
    WNDCLASS cls;
    SHORT cx, cy;

    (void)nCmdShow;
    (void)lpszCmdLine;

    /* Only one instance runs the saver. */
    if (hPrev)
        return FALSE;

    cls.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    cls.lpfnWndProc = ScreenSaverProc;
    cls.cbClsExtra = 0;
    cls.cbWndExtra = 0;
    cls.hInstance = hInst;
    cls.hIcon = LoadIcon(hInst, MAKEINTRESOURCE(ID_APP));
    cls.hCursor = 0;
    cls.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    cls.lpszMenuName = NULL;
    cls.lpszClassName = szClassName;
    if (!RegisterClass(&cls))
        return FALSE;

    /* Visible from its creation on; never shown or updated. */
    cx = GetSystemMetrics(SM_CXSCREEN);
    cy = GetSystemMetrics(SM_CYSCREEN);
    hMainWindow = CreateWindowEx(WS_EX_TOPMOST, szClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, cx,
                                 cy, 0, 0, hInst, NULL);
    return hMainWindow ? TRUE : FALSE;
}

/* ------------------------------------------------------------ configure mode */

BOOL DoConfigureDialog(HINSTANCE hInst, BOOL bOwned)
{
    FARPROC lpfnConfig;
    HWND hOwner;

    lpfnConfig = MakeProcInstance(ScreenSaverConfigureDialog, hInst);
    if (!lpfnConfig)
        return FALSE;

    hOwner = bOwned ? GetActiveWindow() : 0;

    if (RegisterDialogClasses(hInst)) {
        hMainWindow = 0;
        DialogBox(hInst, MAKEINTRESOURCE(DLG_SCRNSAVECONFIGURE), hOwner, lpfnConfig);
    }

    FreeProcInstance(lpfnConfig);
    return TRUE;
}

/* ------------------------------------------------------------ F1 help hook */

LONG CALLBACK HELPMESSAGEFILTERHOOKFUNCTION(SHORT nCode, WORD wParam, LPMSG lpMsg)
{
    HWND hWnd, hParent;

    if (nCode < 0)
        return DefHookProc(nCode, wParam, lpMsg, &_fnNextMsgFilterHookFunc);

    /* Menus, moving, sizing, scroll bars, window switching: nothing of ours. */
    if (nCode != MSGF_DIALOGBOX)
        return 0L;

    /* A key message that names no window has nowhere to go: pass it on. */
    if (lpMsg->message != WM_KEYDOWN || lpMsg->wParam != VK_F1 || !lpMsg->hwnd)
        return DefHookProc(nCode, wParam, lpMsg, &_fnNextMsgFilterHookFunc);

    /* Climb from the focused control to the dialog box itself. */
    hWnd = lpMsg->hwnd;
    while (GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) {
        hParent = (HWND)GetWindowWord(hWnd, GWW_HWNDPARENT);
        if (!hParent)
            break;
        hWnd = hParent;
    }

    PostMessage(hWnd, MyHelpMessage, 0, 0L);
    return 1L;
}

/* ------------------------------------------------------------ default saver window procedure */

/* The cursor moves one pixel down and right and back up one; where the first
 * move took on neither axis (the bottom-right corner) it goes left instead. */
static void ButtonNudge(void)
{
    POINT pt, pt2;
    SHORT xNew;

    GetCursorPos(&pt);
    SetCursorPos(pt.x + 1, pt.y + 1);
    GetCursorPos(&pt2);
    if (pt2.x != (SHORT)(pt.x + 1) && pt2.y != (SHORT)(pt.y + 1))
        xNew = pt.x - 1;
    else
        xNew = pt.x + 1;
    SetCursorPos(xNew, pt.y - 1);
}

/* Asks the password gate whether the saver may end; closes the window if so.
 * Re-entered from inside the gate's prompt: further triggers return at once. */
static LRESULT CloseAttempt(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (bClosing)
        return 0L;
    bClosing = TRUE;

    if (fnGetPassword(hMainWindow)) {
        PostMessage(hWnd, WM_CLOSE, 0, 0L);
    } else {
        bClosing = FALSE;
        SetFocus(hWnd);
        /* After a movement the next movement only records a new baseline. */
        if (msg == WM_MOUSEMOVE)
            bMouseBaselineSet = FALSE;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

/* A movement of more than 3 pixels, along both axes together, from the baseline
 * ends the saver; the position in the message is not used. */
static LRESULT MovementTest(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt;
    SHORT dx, dy, nDistance;

    GetCursorPos(&pt);
    if (!bMouseBaselineSet) {
        ptMouseBaseline = pt;
        bMouseBaselineSet = TRUE;
        return DefWindowProc(hWnd, msg, wParam, lParam);
    }

    dx = pt.x - ptMouseBaseline.x;
    if (dx < 0)
        dx = -dx;
    dy = pt.y - ptMouseBaseline.y;
    if (dy < 0)
        dy = -dy;
    nDistance = dx + dy;
    if (nDistance > 3)
        return CloseAttempt(hWnd, msg, wParam, lParam);
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK DEFSCREENSAVERPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        if (!wParam)
            return MovementTest(hWnd, msg, wParam, lParam);
        break;

    case WM_SETCURSOR:
        SetCursor(0);
        break;

    case WM_NCACTIVATE:
        /* Stay active, unless the password prompt is to take the activation. */
        if (!wParam && !bClosing)
            return 0L;
        break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return CloseAttempt(hWnd, msg, wParam, lParam);

    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)
            return 0L;
        break;

    case WM_MOUSEMOVE:
        return MovementTest(hWnd, msg, wParam, lParam);

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        ButtonNudge();
        return CloseAttempt(hWnd, msg, wParam, lParam);
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}
