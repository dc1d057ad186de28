/* cparrow.h — the spin-arrow control "cpArrow": its class, its window, timer and sizing
 * procedures, its tracking state, and the arithmetic that turns its scroll codes into a value. */
#pragma once

#include "win16.h"

/* ------------------------------------------------------------------ value arithmetic */

/* The caller's record for ARROWVSCROLLPROC: steps, bounds and presets, and the report of
 * which bound the last result was held at. */
typedef struct tagARROWSTEPS {
    SHORT nUpStep;     /* added for SB_LINEUP */
    SHORT nDownStep;   /* added for SB_LINEDOWN */
    SHORT nUpJump;     /* added for SB_PAGEUP */
    SHORT nDownJump;   /* added for SB_PAGEDOWN */
    SHORT nHigh;       /* upper bound; the value for SB_TOP */
    SHORT nLow;        /* lower bound; the value for SB_BOTTOM */
    SHORT nUpPreset;   /* the value for SB_THUMBPOSITION */
    SHORT nDownPreset; /* the value for SB_THUMBTRACK */
    BYTE bLimit;       /* written: 0 within bounds, 2 held at nHigh, 4 held at nLow, */
                       /* 1 the code was not a scroll code */
} ARROWSTEPS, FAR* LPARROWSTEPS;

static_assert(offsetof(ARROWSTEPS, nUpStep) == 0);
static_assert(offsetof(ARROWSTEPS, nDownStep) == 2);
static_assert(offsetof(ARROWSTEPS, nUpJump) == 4);
static_assert(offsetof(ARROWSTEPS, nDownJump) == 6);
static_assert(offsetof(ARROWSTEPS, nHigh) == 8);
static_assert(offsetof(ARROWSTEPS, nLow) == 10);
static_assert(offsetof(ARROWSTEPS, nUpPreset) == 12);
static_assert(offsetof(ARROWSTEPS, nDownPreset) == 14);
static_assert(offsetof(ARROWSTEPS, bLimit) == 16);

/* Values of bLimit. */
#define ARROW_INBOUNDS 0
#define ARROW_NOTSCROLL 1
#define ARROW_ATHIGH 2
#define ARROW_ATLOW 4

/* The new value for scroll code wCode applied to nValue, held within nLow..nHigh (the upper
 * bound tested first); sets lpSteps->bLimit and reads nothing else it writes. */
SHORT CALLBACK ARROWVSCROLLPROC(WORD wCode, SHORT nValue,
                                LPARROWSTEPS lpSteps) __asm__("ARROWVSCROLLPROC");

/* ------------------------------------------------------------------ the control */

/* Registers the class "cpArrow" for hInstance; the result of RegisterClass. */
BOOL RegisterArrowClass(HINSTANCE hInstance);

/* The window procedure of "cpArrow" (exported, ordinal 3). */
LRESULT CALLBACK ARROWCONTROLPROC(HWND hWnd, UINT msg, WPARAM wParam,
                                  LPARAM lParam) __asm__("ARROWCONTROLPROC");

/* The auto-repeat timer callback, reached through lpArrowProc; always 0. */
WORD CALLBACK ARROWTIMERPROC(HWND hWnd, UINT msg, UINT idTimer,
                             DWORD dwTime) __asm__("ARROWTIMERPROC");

/* Makes the control's width odd; the former width's remainder modulo 2 (0: widened by one). */
SHORT CALLBACK ODDARROWWINDOW(HWND hWnd) __asm__("ODDARROWWINDOW");

/* Hit test of the current message's pointer position: 0 upper half, 1 lower half, -1 neither. */
SHORT UpOrDown(void);

/* Inverts rUp (which 0) or rDown (otherwise) on the control and remembers it in lpUpDown. */
void InvertArrow(HWND hWnd, WORD which);

/* ------------------------------------------------------------------ tracking state
 * One set for every control of the class; the capture keeps tracking to one control. */

extern WORD bRight;         /* WM_LBUTTONDOWN / WM_RBUTTONDOWN of the tracked press, or 0 */
extern HWND hParent;        /* the pressed control's parent: receives every WM_VSCROLL */
extern RECT rUp;            /* upper half of the pressed control, screen coordinates */
extern RECT rDown;          /* lower half of the pressed control, screen coordinates */
extern LPRECT lpUpDown;     /* the half InvertArrow last worked on, or NULL */
extern FARPROC lpArrowProc; /* instance of ARROWTIMERPROC while repeats run, else NULL */

/* Drawing data in the control's 15 by 15 logical space. */
extern const POINT ArrowUp[3];
extern const POINT ArrowDown[3];
