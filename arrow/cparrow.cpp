/* cparrow.cpp — the spin-arrow control "cpArrow": painting, press tracking with auto-repeat,
 * the scroll codes it sends its parent, and ARROWVSCROLLPROC, which turns them into a value.
 *
 * Sections: data  helpers  class  painting  tracking  window procedure  sizing  arithmetic */
#include "arrow/cparrow.h"

#include "frame/skeleton.h"

/* ------------------------------------------------------------ data */

WORD bRight = 0;
HWND hParent = 0;
RECT rUp = {0, 0, 0, 0};
RECT rDown = {0, 0, 0, 0};
LPRECT lpUpDown = NULL;
FARPROC lpArrowProc = NULL;

const POINT ArrowUp[3] = {{7, 1}, {3, 5}, {11, 5}};
const POINT ArrowDown[3] = {{7, 13}, {3, 9}, {11, 9}};

/* The control whose press is tracked, and whether its release owes the parent SB_ENDSCROLL
 * (every press without Shift does, even when its repeats could not be started). */
static HWND hArrowTracked = 0;
static BOOL bEndScroll = FALSE;

static char szArrowClass[] = "cpArrow";

#define ARROW_FIRSTDELAY 200
#define ARROW_REPEATDELAY 50

/* ------------------------------------------------------------ helpers */

/* Sends one scroll code from control hCtl to hTo: id in the low word, the control in the high. */
static void SendArrowCode(HWND hTo, HWND hCtl, WORD wCode)
{
    SendMessage(hTo, WM_VSCROLL, wCode, MAKELONG(GetWindowWord(hCtl, GWW_ID), hCtl));
}

/* Splits the control's window rectangle into its halves; the middle row lies in neither. */
static void SplitArrow(HWND hWnd, LPRECT lprTop, LPRECT lprBottom)
{
    RECT rc;
    SHORT mid;

    GetWindowRect(hWnd, &rc);
    mid = (SHORT)((SHORT)(rc.top + rc.bottom) / 2); /* truncated toward zero */
    CopyRect(lprTop, &rc);
    CopyRect(lprBottom, &rc);
    lprTop->bottom = mid;
    lprBottom->top = (SHORT)(mid + 1);
}

/* Which of two halves holds the pointer position of the current message. */
static SHORT HitArrow(const RECT FAR* lprTop, const RECT FAR* lprBottom)
{
    DWORD dwPos = GetMessagePos();
    POINT pt;

    pt.x = (SHORT)LOWORD(dwPos);
    pt.y = (SHORT)HIWORD(dwPos);
    if (PtInRect(lprTop, pt))
        return 0;
    if (PtInRect(lprBottom, pt))
        return 1;
    return -1;
}

/* Ends the tracked press: the release of the tracked button, and also the loss of the
 * capture (WM_CANCELMODE, or another window took it) and the destruction of the control.
 * The press is over and the capture given back (when the control still holds it), the
 * inverted half is restored, the parent hears SB_ENDSCROLL when the press was one without
 * Shift, and then the timer and its instance go. A tick that comes while the parent handles
 * the code finds no press and sends nothing; a press that the parent's handling lets start
 * keeps the timer and the instance that it made. */
static void EndArrowTracking(void)
{
    HWND hTrack = hArrowTracked;
    HWND hTo = hParent;
    BOOL bEnd = bEndScroll;
    FARPROC lpProc = lpArrowProc;
    BOOL bAlive = IsWindow(hTrack);

    bRight = 0;
    bEndScroll = FALSE;
    hArrowTracked = 0;

    if (bAlive && GetCapture() == hTrack)
        ReleaseCapture();
    if (lpUpDown && bAlive)
        InvertArrow(hTrack, (WORD)(lpUpDown == &rDown));
    if (bEnd && bAlive && IsWindow(hTo))
        SendArrowCode(hTo, hTrack, SB_ENDSCROLL);
    if (lpProc) {
        if (lpArrowProc == lpProc) {
            if (IsWindow(hTrack))
                KillTimer(hTrack, GetWindowWord(hTrack, GWW_ID));
            lpArrowProc = NULL;
        }
        FreeProcInstance(lpProc);
    }
}

/* A tracked press whose control no longer holds the capture has lost it: someone took the
 * capture, or released it, without the release of the button reaching the control. */
static BOOL ArrowCaptureLost(void)
{
    return bRight != 0 && GetCapture() != hArrowTracked;
}

/* ------------------------------------------------------------ class */

BOOL RegisterArrowClass(HINSTANCE hInstance)
{
    WNDCLASS wc;

    /* Without CS_DBLCLKS: a quick second click arrives as a second press, which is what a
     * user clicking an arrow repeatedly means. */
    wc.style = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = ARROWCONTROLPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = 0;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = szArrowClass;
    return RegisterClass(&wc);
}

/* ------------------------------------------------------------ painting */

static void PaintArrow(HWND hWnd)
{
    PAINTSTRUCT ps;
    RECT rc;
    HDC hDC;
    HBRUSH hbrFace, hbrArrow, hbrOld = 0;
    HPEN hpenArrow, hpenOld = 0;

    hDC = BeginPaint(hWnd, &ps);
    GetClientRect(hWnd, &rc);

    hbrFace = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (hbrFace) {
        FillRect(hDC, &rc, hbrFace);
        DeleteObject(hbrFace);
    }

    hbrArrow = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
    if (hbrArrow)
        hbrOld = (HBRUSH)SelectObject(hDC, hbrArrow);

    SetMapMode(hDC, MM_ANISOTROPIC);
    SetViewportOrg(hDC, rc.left, rc.top);
    SetViewportExt(hDC, (SHORT)(rc.right - rc.left), (SHORT)(rc.bottom - rc.top));
    SetWindowOrg(hDC, 0, 0);
    SetWindowExt(hDC, 15, 15);

    /* The divider goes with the context's own pen, before the arrow pen is selected. */
    MoveTo(hDC, 0, 7);
    LineTo(hDC, 15, 7);

    hpenArrow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    if (hpenArrow)
        hpenOld = (HPEN)SelectObject(hDC, hpenArrow);

    Polygon(hDC, ArrowUp, 3);
    Polygon(hDC, ArrowDown, 3);

    if (hbrOld)
        SelectObject(hDC, hbrOld);
    if (hpenOld)
        SelectObject(hDC, hpenOld);
    if (hpenArrow)
        DeleteObject(hpenArrow);
    if (hbrArrow)
        DeleteObject(hbrArrow);
    EndPaint(hWnd, &ps);
}

/* ------------------------------------------------------------ tracking */

SHORT UpOrDown(void)
{
    return HitArrow(&rUp, &rDown);
}

void InvertArrow(HWND hWnd, WORD which)
{
    POINT ptTopLeft, ptBottomRight;
    RECT rc;
    HDC hDC;

    lpUpDown = which == 0 ? &rUp : &rDown;

    ptTopLeft.x = lpUpDown->left;
    ptTopLeft.y = lpUpDown->top;
    ptBottomRight.x = lpUpDown->right;
    ptBottomRight.y = lpUpDown->bottom;
    ScreenToClient(hWnd, &ptTopLeft);
    ScreenToClient(hWnd, &ptBottomRight);
    SetRect(&rc, ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y);

    hDC = GetDC(hWnd);
    if (hDC) {
        InvertRect(hDC, &rc);
        ReleaseDC(hWnd, hDC);
    }
    /* A repaint already pending must not paint the normal look over the inversion. */
    ValidateRect(hWnd, &rc);
}

static void ArrowPress(HWND hWnd, UINT msg, WPARAM wParam)
{
    SHORT h;
    WORD wId;

    if (bRight)
        return;

    bRight = (WORD)msg;
    hArrowTracked = hWnd;
    SetCapture(hWnd);
    hParent = GetParent(hWnd);
    SplitArrow(hWnd, &rUp, &rDown);

    h = UpOrDown();
    if (h != -1)
        InvertArrow(hWnd, (WORD)h);
    else
        lpUpDown = NULL;

    if (wParam & MK_SHIFT) {
        bEndScroll = FALSE;
        if (h != -1)
            SendArrowCode(hParent, hWnd, (WORD)(h + (msg == WM_LBUTTONDOWN ? 6 : 4)));
        SendArrowCode(hParent, hWnd, SB_ENDSCROLL);
        return;
    }

    bEndScroll = TRUE;
    if (h != -1)
        SendArrowCode(hParent, hWnd, (WORD)(h + (msg == WM_LBUTTONDOWN ? 0 : 2)));
    if (bRight != msg || hArrowTracked != hWnd)
        return; /* the parent's handling ended it */

    /* A press whose repeats cannot start (no instance, or no timer) is tracked without them
     * and still ends with SB_ENDSCROLL at its release, as every press without Shift does. */
    wId = GetWindowWord(hWnd, GWW_ID);
    lpArrowProc = MakeProcInstance((TIMERPROC)ARROWTIMERPROC, hMainInstance);
    if (lpArrowProc && !SetTimer(hWnd, wId, ARROW_FIRSTDELAY, lpArrowProc)) {
        FreeProcInstance(lpArrowProc);
        lpArrowProc = NULL;
    }
}

WORD CALLBACK ARROWTIMERPROC(HWND hWnd, UINT msg, UINT idTimer, DWORD dwTime)
{
    SHORT h;

    (void)msg;
    (void)dwTime;
    if (bRight == 0 || hWnd != hArrowTracked || !lpArrowProc)
        return 0;
    if (ArrowCaptureLost()) {
        EndArrowTracking();
        return 0;
    }

    h = UpOrDown();
    if (h != -1)
        SendArrowCode(hParent, hWnd, (WORD)(h + (bRight == WM_RBUTTONDOWN ? 2 : 0)));
    if (bRight == 0 || hWnd != hArrowTracked || !lpArrowProc)
        return 0;

    SetTimer(hWnd, idTimer, ARROW_REPEATDELAY, lpArrowProc);
    return 0;
}

static void ArrowMove(void)
{
    SHORT cur, h;

    if (bRight == 0)
        return;

    cur = lpUpDown == &rUp ? 0 : lpUpDown == &rDown ? 1 : -1;
    h = UpOrDown();
    if (h == cur)
        return;
    if (cur != -1)
        InvertArrow(hArrowTracked, (WORD)cur); /* restores it */
    if (h != -1)
        InvertArrow(hArrowTracked, (WORD)h);
    else
        lpUpDown = NULL;
}

static void ArrowRelease(UINT msg)
{
    if (bRight == 0 || msg != (UINT)(bRight + 1))
        return;
    EndArrowTracking();
}

/* A double click reaches a class that asks for them: it is answered as a press with Shift
 * (its one code and SB_ENDSCROLL), and neither the tracking nor the inversion changes. */
static void ArrowDoubleClick(HWND hWnd, UINT msg)
{
    RECT rTop, rBottom;
    HWND hTo = GetParent(hWnd);
    SHORT h;

    SplitArrow(hWnd, &rTop, &rBottom);
    h = HitArrow(&rTop, &rBottom);
    if (h != -1)
        SendArrowCode(hTo, hWnd, (WORD)(h + (msg == WM_LBUTTONDBLCLK ? 6 : 4)));
    SendArrowCode(hTo, hWnd, SB_ENDSCROLL);
}

/* ------------------------------------------------------------ window procedure */

LRESULT CALLBACK ARROWCONTROLPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        PaintArrow(hWnd);
        return 0;

    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        /* The capture was lost without the release reaching the pressed control: end that
             * press first, so that the control does not stay stuck in a press nobody holds. */
        if (ArrowCaptureLost())
            EndArrowTracking();
        if (msg == WM_MOUSEMOVE)
            ArrowMove();
        else if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN)
            ArrowPress(hWnd, msg, wParam);
        else
            ArrowRelease(msg);
        return 0;

    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        ArrowDoubleClick(hWnd, msg);
        return 0;

    case WM_CANCELMODE:
        /* Something modal is starting (a message box, a menu): the press is over. */
        if (bRight && hWnd == hArrowTracked)
            EndArrowTracking();
        break;

    case WM_DESTROY:
        /* Destroyed while pressed: nothing of the press may outlive the control. */
        if (bRight && hWnd == hArrowTracked)
            EndArrowTracking();
        break;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

/* ------------------------------------------------------------ sizing */

SHORT CALLBACK ODDARROWWINDOW(HWND hWnd)
{
    RECT rc;
    POINT ptTopLeft, ptBottomRight;
    HWND hOwner;
    SHORT r;

    GetWindowRect(hWnd, &rc);
    r = (SHORT)((rc.right - rc.left) % 2);
    if (r == 0) {
        ptTopLeft.x = rc.left;
        ptTopLeft.y = rc.top;
        ptBottomRight.x = (SHORT)(rc.right + 1);
        ptBottomRight.y = rc.bottom;
        hOwner = GetParent(hWnd);
        if (hOwner) {
            ScreenToClient(hOwner, &ptTopLeft);
            ScreenToClient(hOwner, &ptBottomRight);
        }
        MoveWindow(hWnd, ptTopLeft.x, ptTopLeft.y, (SHORT)(ptBottomRight.x - ptTopLeft.x),
                   (SHORT)(ptBottomRight.y - ptTopLeft.y), FALSE);
    }
    return r;
}

/* ------------------------------------------------------------ arithmetic */

/* The candidate is formed in 32 bits and compared with the bounds as it stands, so a sum
 * beyond the 16-bit range is held at the bound it passed instead of wrapping to the far end.
 * A code that is not a scroll code leaves the value alone and reports bLimit 1. */
SHORT CALLBACK ARROWVSCROLLPROC(WORD wCode, SHORT nValue, LPARROWSTEPS lpSteps)
{
    LONG lCandidate;

    switch (wCode) {
    case SB_LINEUP:
        lCandidate = (LONG)nValue + lpSteps->nUpStep;
        break;
    case SB_LINEDOWN:
        lCandidate = (LONG)nValue + lpSteps->nDownStep;
        break;
    case SB_PAGEUP:
        lCandidate = (LONG)nValue + lpSteps->nUpJump;
        break;
    case SB_PAGEDOWN:
        lCandidate = (LONG)nValue + lpSteps->nDownJump;
        break;
    case SB_THUMBPOSITION:
        lCandidate = lpSteps->nUpPreset;
        break;
    case SB_THUMBTRACK:
        lCandidate = lpSteps->nDownPreset;
        break;
    case SB_TOP:
        lCandidate = lpSteps->nHigh;
        break;
    case SB_BOTTOM:
        lCandidate = lpSteps->nLow;
        break;
    case SB_ENDSCROLL:
        lCandidate = nValue;
        break;
    default:
        lpSteps->bLimit = ARROW_NOTSCROLL;
        return nValue;
    }

    if (lCandidate > lpSteps->nHigh) {
        lpSteps->bLimit = ARROW_ATHIGH;
        return lpSteps->nHigh;
    }
    if (lCandidate < lpSteps->nLow) {
        lpSteps->bLimit = ARROW_ATLOW;
        return lpSteps->nLow;
    }
    lpSteps->bLimit = ARROW_INBOUNDS;
    return (SHORT)lCandidate;
}
