/* password.cpp -- password scrambling, the password prompt with its
 * incorrect-password box, and the change-password dialog.
 *
 * Sections: scrambling   the password gate and prompt   the change-password dialog
 */
#include "password/password.h"

#include "frame/skeleton.h"

/* ------------------------------------------------------------ scrambling */

/* The byte values a scrambling step may produce: printable characters but
 * "=", "[" and "]", which would break the settings file's syntax, the two
 * quotes 0x91 and 0x92, and the upper half from 0xA0 on. */
static BOOL IsAccepted(BYTE ch)
{
    if (ch >= 0x21 && ch <= 0x7E)
        return ch != '=' && ch != '[' && ch != ']';
    if (ch == 0x91 || ch == 0x92)
        return TRUE;
    return ch >= 0xA0;
}

SHORT TwiddleBits(LPSTR lpch, SHORT wValue)
{
    BYTE t;

    t = (BYTE)((BYTE)*lpch ^ (BYTE)(wValue & 0xFF));
    if (!IsAccepted(t))
        return 0;
    *lpch = (char)t;
    return 1;
}

/* A forward pass over the text, then, from two characters on, a backward pass.
 * Each position mixes in the length, then the key byte at the first position of
 * a pass, or else its index and the neighbour this pass has just rewritten. */
void Encrypt(LPSTR lpsz)
{
    SHORT n, i;
    char c;

    n = (SHORT)lstrlen(lpsz);
    if (n == 0)
        return;

    for (i = 0; i < n; i++) {
        c = lpsz[i];
        TwiddleBits(&c, n);
        if (i == 0) {
            TwiddleBits(&c, PW_KEYBYTE);
        } else {
            TwiddleBits(&c, i);
            TwiddleBits(&c, (BYTE)lpsz[i - 1]);
        }
        lpsz[i] = c;
    }

    if (n < 2)
        return;

    for (i = n - 1; i >= 0; i--) {
        c = lpsz[i];
        TwiddleBits(&c, n);
        if (i == n - 1) {
            TwiddleBits(&c, PW_KEYBYTE);
        } else {
            TwiddleBits(&c, i);
            TwiddleBits(&c, (BYTE)lpsz[i + 1]);
        }
        lpsz[i] = c;
    }
}

void ConvertString(LPSTR lpsz)
{
    AnsiUpper(lpsz);
    Encrypt(lpsz);
}

/* Overwrites a buffer that held a password or its stored form. The stores go through a
 * volatile pointer, so no compiler drops them as dead. */
void WipePassword(LPSTR lpsz, SHORT cb)
{
    volatile char *p = lpsz;

    while (cb-- > 0)
        *p++ = 0;
}

/* ------------------------------------------------------------ the password gate and prompt */

BOOL bInvalidUp;
BOOL bInvalidEnded;

BOOL fnGetPassword(HWND hWnd)
{
    HINSTANCE hInst;
    FARPROC lpfnGetPassword;
    SHORT nResult;

    hInst = (HINSTANCE)GetWindowWord(hWnd, GWW_HINSTANCE);

    /* Read afresh at every call: a change in control.ini counts at once. */
    if (!GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile))
        return TRUE;

    lpfnGetPassword = MakeProcInstance(DLGGETPASSWORD, hInst);
    if (!lpfnGetPassword)
        return FALSE;
    nResult = DialogBox(hInst, MAKEINTRESOURCE(DLG_GETPASSWORD), hWnd, lpfnGetPassword);
    FreeProcInstance(lpfnGetPassword);

    /* A prompt that could not be made (-1) never opens the gate. */
    return nResult == TRUE ? TRUE : FALSE;
}

/* The prompt is centred on the screen; each half is truncated on its own. */
static void CentrePrompt(HWND hDlg)
{
    RECT rc;
    SHORT cx, cy;

    GetWindowRect(hDlg, &rc);
    cx = GetSystemMetrics(SM_CXSCREEN);
    cy = GetSystemMetrics(SM_CYSCREEN);
    MoveWindow(hDlg, cx / 2 + (rc.left - rc.right) / 2, cy / 2 + (rc.top - rc.bottom) / 2,
               rc.right - rc.left, rc.bottom - rc.top, FALSE);
}

/* OK: compares the typed password, scrambled, with the stored one; a wrong one
 * shows the incorrect-password box. TRUE when the prompt ended with TRUE. */
static BOOL CheckPassword(HWND hDlg)
{
    char szTyped[PW_BUFSIZE];
    char szStored[PW_BUFSIZE];
    FARPROC lpfnInvalid;

    GetDlgItemText(hDlg, IDC_PWEDIT, szTyped, sizeof(szTyped));
    GetPrivateProfileString(szScreenSaver, szPassword, "", szStored, sizeof(szStored), szIniFile);
    ConvertString(szTyped);
    if (!lstrcmpi(szStored, szTyped)) {
        WipePassword(szTyped, sizeof(szTyped));
        WipePassword(szStored, sizeof(szStored));
        EndDialog(hDlg, TRUE);
        return TRUE;
    }
    WipePassword(szTyped, sizeof(szTyped));
    WipePassword(szStored, sizeof(szStored));

    bInvalidUp = 1;
    lpfnInvalid = MakeProcInstance(DLGINVALIDPASSWORD, hMainInstance);
    /* Without an instance there is no box; the prompt still ends as after Cancel. */
    if (lpfnInvalid) {
        DialogBox(hMainInstance, MAKEINTRESOURCE(DLG_INVALIDPASSWORD), hDlg, lpfnInvalid);
        FreeProcInstance(lpfnInvalid);
    }
    bInvalidUp = 0;
    return FALSE;
}

BOOL CALLBACK DLGGETPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        SendDlgItemMessage(hDlg, IDC_PWICON, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0L);
        SetWindowText(hDlg, szName);
        CentrePrompt(hDlg);
        PostMessage(GetDlgItem(hDlg, IDC_PWEDIT), EM_LIMITTEXT, PW_MAXLEN, 0L);
        ShowWindow(hDlg, SW_SHOWNORMAL);
        EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE,
                       MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
        return TRUE;

    /* Our own deactivation is swallowed, except while the box is up. */
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        if (!wParam && !bInvalidUp)
            return TRUE;
        return FALSE;

    /* No switching away, closing, task list or hot keys while we ask. */
    case WM_SYSCOMMAND:
        if (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW)
            return bInvalidUp ? FALSE : TRUE;
        if (wParam == SC_CLOSE || wParam == SC_TASKLIST || wParam == SC_HOTKEY)
            return TRUE;
        return FALSE;

    case WM_COMMAND:
        if (wParam == IDOK) {
            if (CheckPassword(hDlg))
                return TRUE;
            /* A wrong password ends the prompt as Cancel does. */
        } else if (wParam != IDCANCEL) {
            return FALSE;
        }
        GetSystemMenu(hDlg, TRUE);
        EndDialog(hDlg, FALSE);
        return FALSE;
    }
    return FALSE;
}

BOOL CALLBACK DLGINVALIDPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        bInvalidEnded = 0;
        SendDlgItemMessage(hDlg, IDC_PWICON, STM_SETICON, LoadIcon(0, IDI_HAND), 0L);
        ShowWindow(hDlg, SW_SHOWNORMAL);
        SetWindowText(hDlg, szName);
        return TRUE;

    case WM_NCACTIVATE:
        if (!wParam && !bInvalidEnded)
            return TRUE;
        return FALSE;

    case WM_SYSCOMMAND:
        if (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW || wParam == SC_TASKLIST ||
            wParam == SC_HOTKEY)
            return TRUE;
        return FALSE;

    case WM_COMMAND:
        /* Any command ends the box: OK, Enter, Escape, or Close in its menu. */
        bInvalidEnded = 1;
        EndDialog(hDlg, TRUE);
        return TRUE;
    }
    return FALSE;
}

/* ------------------------------------------------------------ the change-password dialog */

static HWND hOldEdit, hNewEdit, hRetypeEdit;    /* IDC_OLDEDIT, IDC_NEWEDIT, IDC_RETYPEEDIT */
static HWND hOldLabel, hNewLabel, hRetypeLabel; /* IDC_OLDLABEL, IDC_NEWLABEL, IDC_RETYPELABEL */
static HWND hOKButton;
static char szStoredPW[PW_BUFSIZE]; /* read at opening; empty: set mode */
static BOOL bHelpUsed;              /* the latest help request succeeded */

static void EnableNewFields(BOOL bEnable)
{
    EnableWindow(hNewEdit, bEnable);
    EnableWindow(hNewLabel, bEnable);
    EnableWindow(hRetypeEdit, bEnable);
    EnableWindow(hRetypeLabel, bEnable);
}

static void QuitHelp(HWND hDlg)
{
    if (bHelpUsed)
        WinHelp(hDlg, szHelpFile, HELP_QUIT, 0L);
}

static BOOL DoPasswordHelp(HWND hDlg)
{
    bHelpUsed = WinHelp(hDlg, szHelpFile, HELP_CONTEXT, 9000L);
    if (!bHelpUsed)
        MessageBox(hDlg, szNoHelpMemory, szName, MB_OK);
    return FALSE;
}

static BOOL InitChangePassword(HWND hDlg)
{
    hOldEdit = GetDlgItem(hDlg, IDC_OLDEDIT);
    hNewEdit = GetDlgItem(hDlg, IDC_NEWEDIT);
    hRetypeEdit = GetDlgItem(hDlg, IDC_RETYPEEDIT);
    hOKButton = GetDlgItem(hDlg, IDOK);
    hOldLabel = GetDlgItem(hDlg, IDC_OLDLABEL);
    hNewLabel = GetDlgItem(hDlg, IDC_NEWLABEL);
    hRetypeLabel = GetDlgItem(hDlg, IDC_RETYPELABEL);

    PostMessage(hOldEdit, EM_LIMITTEXT, PW_MAXLEN, 0L);
    PostMessage(hNewEdit, EM_LIMITTEXT, PW_MAXLEN, 0L);
    PostMessage(hRetypeEdit, EM_LIMITTEXT, PW_MAXLEN, 0L);

    GetPrivateProfileString(szScreenSaver, szPassword, "", szStoredPW, sizeof(szStoredPW),
                            szIniFile);

    if (szStoredPW[0]) {
        /* Change mode: the old password unlocks the new fields. */
        EnableNewFields(FALSE);
        SetFocus(hOldEdit);
    } else {
        /* Set mode: OK only once a new password is typed. */
        EnableWindow(hOldEdit, FALSE);
        EnableWindow(hOldLabel, FALSE);
        SendMessage(hDlg, DM_SETDEFID, IDCANCEL, 0L);
        EnableWindow(hOKButton, FALSE);
        SetFocus(hNewEdit);
    }
    return FALSE;
}

static void WipeFields(LPSTR szOld, LPSTR szNew, LPSTR szRetype)
{
    WipePassword(szOld, PW_BUFSIZE);
    WipePassword(szNew, PW_BUFSIZE);
    WipePassword(szRetype, PW_BUFSIZE);
}

static BOOL ChangePasswordOK(HWND hDlg)
{
    char szOld[PW_BUFSIZE];
    char szNew[PW_BUFSIZE];
    char szRetype[PW_BUFSIZE];
    BOOL bSaved;

    GetDlgItemText(hDlg, IDC_OLDEDIT, szOld, sizeof(szOld));
    ConvertString(szOld);
    GetDlgItemText(hDlg, IDC_NEWEDIT, szNew, sizeof(szNew));
    GetDlgItemText(hDlg, IDC_RETYPEEDIT, szRetype, sizeof(szRetype));

    if (szStoredPW[0] && lstrcmpi(szOld, szStoredPW)) {
        WipeFields(szOld, szNew, szRetype);
        MessageBox(hDlg, szBadOldPW, szChangePW, MB_ICONSTOP);
        SetDlgItemText(hDlg, IDC_NEWEDIT, "");
        SetDlgItemText(hDlg, IDC_RETYPEEDIT, "");
        SetDlgItemText(hDlg, IDC_OLDEDIT, "");
        SetFocus(hOldEdit);
        return FALSE;
    }

    /* Compared as typed, before scrambling, without regard to case. */
    if (lstrcmpi(szNew, szRetype)) {
        WipeFields(szOld, szNew, szRetype);
        MessageBox(hDlg, szDifferentPW, szChangePW, MB_ICONSTOP);
        SetDlgItemText(hDlg, IDC_NEWEDIT, "");
        SetDlgItemText(hDlg, IDC_RETYPEEDIT, "");
        SetFocus(hNewEdit);
        return FALSE;
    }

    EndDialog(hDlg, TRUE);
    ConvertString(szNew);
    WipePassword(szStoredPW, sizeof(szStoredPW));
    bSaved = WritePrivateProfileString(szScreenSaver, szPassword, szNew, szIniFile);
    WipeFields(szOld, szNew, szRetype);
    /* The dialog ends all the same, but the user learns that nothing was kept. */
    if (!bSaved)
        MessageBox(hDlg, szNoSavePassword, szChangePW, MB_ICONSTOP);
    QuitHelp(hDlg);
    return TRUE;
}

BOOL CALLBACK DLGCHANGEPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    char szField[PW_BUFSIZE];

    (void)lParam;

    if (msg == WM_INITDIALOG)
        return InitChangePassword(hDlg);

    /* A help message number of 0 means none was registered. */
    if (MyHelpMessage && msg == MyHelpMessage)
        return DoPasswordHelp(hDlg);

    if (msg != WM_COMMAND)
        return FALSE;

    /* Dispatched on the control id alone: every notification runs the rule. */
    switch (wParam) {
    case IDC_OLDEDIT:
        GetDlgItemText(hDlg, IDC_OLDEDIT, szField, sizeof(szField));
        EnableNewFields(szField[0] ? TRUE : FALSE);
        WipePassword(szField, sizeof(szField));
        return FALSE;

    case IDC_NEWEDIT:
        GetDlgItemText(hDlg, IDC_NEWEDIT, szField, sizeof(szField));
        if (szStoredPW[0]) {
            EnableWindow(hOKButton, TRUE);
        } else {
            SendMessage(hDlg, DM_SETDEFID, szField[0] ? IDOK : IDCANCEL, 0L);
            EnableWindow(hOKButton, szField[0] ? TRUE : FALSE);
        }
        WipePassword(szField, sizeof(szField));
        return FALSE;

    case IDOK:
        return ChangePasswordOK(hDlg);

    case IDCANCEL:
        WipePassword(szStoredPW, sizeof(szStoredPW));
        EndDialog(hDlg, FALSE);
        QuitHelp(hDlg);
        return FALSE;

    case IDC_HELP:
        return DoPasswordHelp(hDlg);
    }
    return FALSE;
}
