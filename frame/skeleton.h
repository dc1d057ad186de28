/* skeleton.h -- the contract between the screen-saver frame and the saver module,
 * and the globals and loaded texts that both sides and the password code share.
 *
 * The frame (skeleton.cpp) supplies the entry WINMAIN, the default saver window
 * procedure, the F1 help hook and the globals hMainInstance, hMainWindow,
 * szAppName and MyHelpMessage. The saver (bouncer.cpp) supplies its window
 * procedure, its configuration dialog, RegisterDialogClasses, szName and
 * GetIniEntries with the text buffers it fills. Exported callbacks carry
 * upper-case link names, as the module definition (zandrel.def) exports them.
 */
#pragma once

#include "win16.h"
#include "resources/zandrel_ids.h"

/* ------------------------------------------------------------ frame globals */

extern HINSTANCE hMainInstance;          /* the module instance, set first by WINMAIN */
extern HWND hMainWindow;                 /* the saver window in run mode; 0 when configuring */
extern char szAppName[40];               /* IDS_APPNAME: the saver's section, the help message */
extern WORD MyHelpMessage;               /* the registered help message; 0 when none */
extern FARPROC fpMessageFilter;          /* instance of the installed F1 hook; 0 when none */
extern FARPROC _fnNextMsgFilterHookFunc; /* the filter installed before ours: next in chain */

/* ------------------------------------------------------------ frame procedures */

/* Registers "WindowsScreenSaverClass" and creates the topmost full-screen window;
 * TRUE when the window exists. Only the first two arguments are used. */
BOOL AppInit(HINSTANCE hInst, HINSTANCE hPrev, SHORT nCmdShow, LPSTR lpszCmdLine);

/* Runs the saver's configuration dialog (DLG_SCRNSAVECONFIGURE), owned by the active
 * window when bOwned; FALSE only when no procedure instance could be made. */
BOOL DoConfigureDialog(HINSTANCE hInst, BOOL bOwned);

/* The default handling of the saver window: ends the saver on input through the
 * password gate, hides the cursor, refuses close and screen-save commands, and
 * posts the quit message at destruction. ScreenSaverProc hands messages on to it. */
LRESULT CALLBACK DEFSCREENSAVERPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

/* The WH_MSGFILTER hook: F1 in one of the module's dialogs posts MyHelpMessage to
 * the dialog and is consumed; everything else goes on down the chain. Exported 7. */
LONG CALLBACK HELPMESSAGEFILTERHOOKFUNCTION(SHORT nCode, WORD wParam,
                                            LPMSG lpMsg) __asm__("HELPMESSAGEFILTERHOOKFUNCTION");

/* Registers the spin-arrow control class "cpArrow" for a saver's configuration
 * dialog; the result of RegisterClass. Defined with the spin-arrow control. */
BOOL RegisterArrowClass(HINSTANCE hInst);

/* ------------------------------------------------------------ supplied by the saver */

/* The saver window's procedure; hands every message but WM_ERASEBKGND on to
 * DEFSCREENSAVERPROC. Exported 1. */
LRESULT CALLBACK ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam,
                                 LPARAM lParam) __asm__("SCREENSAVERPROC");

/* The configuration dialog's procedure (DLG_SCRNSAVECONFIGURE). Exported 2. */
BOOL CALLBACK ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam,
                                         LPARAM lParam) __asm__("SCREENSAVERCONFIGUREDIALOG");

/* Registers the window classes the configuration dialog uses; FALSE keeps the
 * dialog from being shown. */
BOOL RegisterDialogClasses(HINSTANCE hInst);

/* Fills the loaded-text buffers below from the module's text table. Both modes
 * call it first; the password code relies on it. */
void GetIniEntries(void);

extern char szName[40]; /* display caption "Vurava v ovivod" */

/* Loaded texts (text ids in brackets). */
extern char szIsPassword[22];      /* IDS_ISPASSWORD: key of the protection flag */
extern char szIniFile[13];         /* IDS_INIFILE: the settings file */
extern char szScreenSaver[22];     /* IDS_SCREENSAVER: shared by all savers, holds the password */
extern char szPassword[16];        /* IDS_PASSWORD: key of the stored password */
extern char szDifferentPW[255];    /* IDS_DIFFERENTPW: new and retyped passwords differ */
extern char szChangePW[30];        /* IDS_CHANGEPW: caption of the change-password boxes */
extern char szBadOldPW[255];       /* IDS_BADOLDPW: the old password is wrong */
extern char szNoHelpMemory[255];   /* IDS_NOHELPMEMORY: help could not start */
extern char szHelpFile[13];        /* IDS_HELPFILE: the help file */
extern char szNoSaveSettings[255]; /* IDS_NOSAVESETTINGS: the settings could not be written */
extern char szNoSavePassword[255]; /* IDS_NOSAVEPASSWORD: the password could not be written */
