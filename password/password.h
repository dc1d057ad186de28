/* password.h -- the saver password: its scrambled stored form, the prompt that
 * guards the end of the saver, and the dialog that sets, changes or clears it.
 *
 * The password is kept in control.ini, section "ScreenSaver", key "Password",
 * only as the scrambled form of its upper-cased text; typed passwords are put
 * through ConvertString and compared with it without regard to case.
 */
#pragma once

#include "win16.h"

/* The key byte mixed in at the first position of each scrambling pass. Every
 * saver that shares the "ScreenSaver" section scrambles with the same byte. */
#define PW_KEYBYTE 0x2A

/* Longest password, and the size of every buffer that holds one. */
#define PW_MAXLEN 20
#define PW_BUFSIZE (PW_MAXLEN + 1)

/* One scrambling step: replaces *lpch by *lpch XOR (the low byte of wValue) when
 * that lands in the accepted set; 1 when it replaced the character, else 0. */
SHORT TwiddleBits(LPSTR lpch, SHORT wValue);

/* Scrambles a zero-terminated text in place; its length stays the same. */
void Encrypt(LPSTR lpsz);

/* Upper-cases a typed password in place and scrambles it: its stored form. */
void ConvertString(LPSTR lpsz);

/* Overwrites cb bytes of a buffer that held a typed password or a stored form, in a way
 * no compiler removes; every such buffer is wiped once it has served. */
void WipePassword(LPSTR lpsz, SHORT cb);

/* The password gate: TRUE when the saver may end. Answers at once when
 * protection is off; otherwise runs the prompt (DLG_GETPASSWORD) owned by hWnd. */
BOOL fnGetPassword(HWND hWnd);

/* Flags of the prompt and of its incorrect-password box. */
extern BOOL bInvalidUp;    /* 1 while the incorrect-password box runs */
extern BOOL bInvalidEnded; /* set once a command has ended that box */

/* The password prompt (DLG_GETPASSWORD). Exported 5. */
BOOL CALLBACK DLGGETPASSWORD(HWND hDlg, UINT msg, WPARAM wParam,
                             LPARAM lParam) __asm__("DLGGETPASSWORD");

/* The incorrect-password box (DLG_INVALIDPASSWORD). Exported 6. */
BOOL CALLBACK DLGINVALIDPASSWORD(HWND hDlg, UINT msg, WPARAM wParam,
                                 LPARAM lParam) __asm__("DLGINVALIDPASSWORD");

/* The change-password dialog (DLG_CHANGEPASSWORD): sets, changes or clears the stored
 * password; ends with TRUE when it stored one. Exported 4. */
BOOL CALLBACK DLGCHANGEPASSWORD(HWND hDlg, UINT msg, WPARAM wParam,
                                LPARAM lParam) __asm__("DLGCHANGEPASSWORD");
