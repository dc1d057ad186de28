/* bouncer.h -- the bouncing-image saver's own settings, animation state and
 * helpers, for its tests and its benchmark. The frame sees the saver only
 * through frame/skeleton.h.
 */
#pragma once

#include "win16.h"

/* Settings, read by GetIniSettings from the saver's section of control.ini. */
extern SHORT xVelocInit; /* pixels per tick; "xVelocity", default 3 */
extern SHORT bSound;     /* the sounds play; "Sound", default 1 */
extern SHORT bPassword;  /* protection on; "PWProtected", default 0 */
extern WORD wElapse;     /* period of the animation timer: 50 ms */
extern SHORT yPosInit;   /* height of the first pass: 0 */

/* Fixed key names of the saver's section. */
extern char szXVelocityName[10];
extern char szSoundName[6];

/* Animation state. */
extern SHORT xPos, yPos; /* client position of the picture's top-left corner */
extern SHORT xDir;       /* 1: moving right, right-facing picture; 0: moving left */
extern SHORT xPosInit;   /* where the picture re-enters at the left edge: -85 */
extern WORD wTimer;      /* nonzero when the animation timer was created */

/* What the saver window holds while it runs. */
extern HBITMAP hbmImage, hbmImageL;
extern HGLOBAL hresWave, hresWave2;
extern LPSTR lpWave, lpWave2;

/* The configuration dialog's buttons. */
extern HWND hIDOK, hSetPassword;

/* Size assumed for a picture that failed to load. */
#define IMAGE_CX 150
#define IMAGE_CY 68

#define ID_TIMER 200

/* Reads the saver's three settings (and sets wElapse and yPosInit). */
void GetIniSettings(void);

/* Writes i as the unsigned decimal text of its 16 bits; FALSE when the
 * settings file could not be written. */
BOOL WriteProfileInt(LPSTR szSection, LPSTR szKey, SHORT i);

/* One animation step on the saver window. */
void MoveImage(HWND hWnd);
