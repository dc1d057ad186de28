/* bouncer.cpp -- the bouncing-image saver: its settings and loaded texts, the
 * window procedure that moves the bulldozer across the screen with its white
 * swath and plays its sounds, and its configuration dialog.
 *
 * Sections: texts and settings   the saver window   the configuration dialog
 */
#include "saver/bouncer.h"

#include <cstdlib>
#include <ctime>

#include "frame/skeleton.h"
#include "password/password.h"

/* ------------------------------------------------------------ texts and settings */

char szName[40] = "Vurava v ovivod";
char szXVelocityName[10] = "xVelocity";
char szSoundName[6] = "Sound";

char szIsPassword[22];
char szIniFile[13];
char szScreenSaver[22];
char szPassword[16];
char szDifferentPW[255];
char szChangePW[30];
char szBadOldPW[255];
char szNoHelpMemory[255];
char szHelpFile[13];
char szNoSaveSettings[255];
char szNoSavePassword[255];

SHORT xVelocInit;
SHORT bSound;
SHORT bPassword;
WORD wElapse;
SHORT yPosInit;

void GetIniEntries(void)
{
    LoadString(hMainInstance, IDS_ISPASSWORD, szIsPassword, sizeof(szIsPassword));
    LoadString(hMainInstance, IDS_INIFILE, szIniFile, sizeof(szIniFile));
    LoadString(hMainInstance, IDS_SCREENSAVER, szScreenSaver, sizeof(szScreenSaver));
    LoadString(hMainInstance, IDS_PASSWORD, szPassword, sizeof(szPassword));
    LoadString(hMainInstance, IDS_DIFFERENTPW, szDifferentPW, sizeof(szDifferentPW));
    LoadString(hMainInstance, IDS_CHANGEPW, szChangePW, sizeof(szChangePW));
    LoadString(hMainInstance, IDS_BADOLDPW, szBadOldPW, sizeof(szBadOldPW));
    LoadString(hMainInstance, IDS_HELPFILE, szHelpFile, sizeof(szHelpFile));
    LoadString(hMainInstance, IDS_NOHELPMEMORY, szNoHelpMemory, sizeof(szNoHelpMemory));
    LoadString(hMainInstance, IDS_NOSAVESETTINGS, szNoSaveSettings, sizeof(szNoSaveSettings));
    LoadString(hMainInstance, IDS_NOSAVEPASSWORD, szNoSavePassword, sizeof(szNoSavePassword));
}

void GetIniSettings(void)
{
    wElapse = 50;
    yPosInit = 0;
    xVelocInit = (SHORT)GetPrivateProfileInt(szAppName, szXVelocityName, 3, szIniFile);
    bSound = (SHORT)GetPrivateProfileInt(szAppName, szSoundName, 1, szIniFile);
    bPassword = (SHORT)GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile);
}

/* A negative value is stored as its 16 bits, -1 as "65535"; reading it back
 * into 16 bits gives the same signed value. */
BOOL WriteProfileInt(LPSTR szSection, LPSTR szKey, SHORT i)
{
    char achBuf[40];

    wsprintf(achBuf, "%u", (WORD)i);
    return WritePrivateProfileString(szSection, szKey, achBuf, szIniFile);
}

/* ------------------------------------------------------------ the saver window */

static char szDIBName[] = "KESTO_RIGHT_BMP";
static char szDIBNameL[] = "KESTO_LEFT_BMP";

SHORT xPos, yPos;
SHORT xDir;
SHORT xPosInit;
WORD wTimer;

HBITMAP hbmImage, hbmImageL;
HGLOBAL hresWave, hresWave2;
LPSTR lpWave, lpWave2;

/* The C library gives 0 to 32767; the mask keeps that whatever library is linked. */
static SHORT Random(void)
{
    return (SHORT)(rand() & 0x7FFF);
}

/* A height for the next pass, in the room below the picture. A client area not
 * taller than the picture leaves no room: the picture then runs along the top. */
static SHORT NewHeight(SHORT nRoom)
{
    SHORT r;

    r = Random();
    if (nRoom <= 0)
        return 0;
    return r % nRoom;
}

/* Positions are 16-bit and wrap around, as the platform's integers did: a
 * negative speed drives the picture off the left edge without ever turning,
 * until xPos wraps round to the right. */
void MoveImage(HWND hWnd)
{
    RECT rcWnd, rcFill;
    BITMAP bm;
    HBITMAP hbm;
    HDC hDC, hMemDC;
    HBITMAP hbmOld;
    SHORT xPosOld, yPosOld;

    GetClientRect(hWnd, &rcWnd);

    /* A picture that failed to load has no size to read: take the shipped one. */
    hbm = xDir == 1 ? hbmImage : hbmImageL;
    if (!hbm || !GetObject(hbm, sizeof(BITMAP), &bm)) {
        bm.bmWidth = IMAGE_CX;
        bm.bmHeight = IMAGE_CY;
    }

    xPosOld = xPos;
    yPosOld = yPos;

    if (xDir == 1)
        xPos += xVelocInit;
    else
        xPos -= xVelocInit;

    /* Passed the right edge: come back facing left at a random height. */
    if (xPos > rcWnd.right && xDir == 1) {
        xPos = rcWnd.right;
        yPos = NewHeight(rcWnd.bottom - bm.bmHeight - yPosInit);
        xDir = 0;
    }

    /* Wholly beyond the left edge: re-enter facing right at a random height. */
    if (xPos < -bm.bmWidth && xDir == 0) {
        xPos = xPosInit;
        yPos = NewHeight(rcWnd.bottom - bm.bmHeight - yPosInit);
        xDir = 1;
    }

    hDC = GetDC(hWnd);
    hMemDC = CreateCompatibleDC(hDC);
    hbm = xDir == 1 ? hbmImage : hbmImageL;
    hbmOld = hbm ? (HBITMAP)SelectObject(hMemDC, hbm) : 0;

    if (hbmOld) {
        BitBlt(hDC, xPos, yPos, bm.bmWidth, bm.bmHeight, hMemDC, 0, 0, SRCCOPY);
        SelectObject(hMemDC, hbmOld);

        /* Paint white the strip the picture has just left. */
        if (xDir == 1) {
            rcFill.left = xPosOld;
            rcFill.top = yPosOld;
            rcFill.right = xPos;
            rcFill.bottom = yPosOld + bm.bmHeight;
        } else {
            rcFill.left = xPos + bm.bmWidth;
            rcFill.top = yPosOld;
            rcFill.right = xPosOld + bm.bmWidth;
            rcFill.bottom = yPosOld + bm.bmHeight;
        }
        FillRect(hDC, &rcFill, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }

    DeleteDC(hMemDC);
    ReleaseDC(hWnd, hDC);
}

/* Finds, loads and locks one sound; what was not obtained stays 0. */
static void LoadWave(LPCSTR lpszName, HGLOBAL* phres, LPSTR* plp)
{
    HRSRC hrsrc;

    hrsrc = FindResource(hMainInstance, lpszName, "WAVE");
    if (hrsrc) {
        *phres = LoadResource(hMainInstance, hrsrc);
        if (*phres)
            *plp = LockResource(*phres);
    }
}

/* The sound is stopped before this is called: it plays from this memory. */
static void FreeWave(HGLOBAL hres, LPSTR lp)
{
    if (lp)
        GlobalUnlock(hres);
    if (hres)
        FreeResource(hres);
}

LRESULT CALLBACK ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static WORD wBottomCount; /* ticks of the sound schedule */

    switch (msg) {
    case WM_CREATE:
        GetIniEntries();
        GetIniSettings();

        hbmImage = LoadBitmap(hMainInstance, szDIBName);
        hbmImageL = LoadBitmap(hMainInstance, szDIBNameL);
        LoadWave("Sound", &hresWave, &lpWave);
        LoadWave("Sound2", &hresWave2, &lpWave2);

        wTimer = SetTimer(hWnd, ID_TIMER, wElapse, NULL);

        xPosInit = -85;
        xPos = xPosInit;
        yPos = yPosInit;
        xDir = 1;

        srand((unsigned)time(NULL));
        break;

    case WM_TIMER:
        /* "Sound2" on ticks 66, 226, ...; "Sound" on ticks 160, 320, ... */
        if (bSound && lpWave2 && wBottomCount == 65)
            sndPlaySound(lpWave2, SND_ASYNC | SND_NODEFAULT | SND_MEMORY);
        if (bSound && lpWave) {
            wBottomCount++;
            if (wBottomCount == 160) {
                sndPlaySound(lpWave, SND_ASYNC | SND_NODEFAULT | SND_MEMORY);
                wBottomCount = 0;
            }
        }
        MoveImage(hWnd);
        break;

    case WM_ERASEBKGND:
        /* The desktop stays visible; the picture wipes it band by band. */
        return 0L;

    case WM_DESTROY:
        if (hbmImage)
            DeleteObject(hbmImage);
        if (hbmImageL)
            DeleteObject(hbmImageL);
        if (wTimer)
            KillTimer(hWnd, ID_TIMER);
        sndPlaySound(NULL, 0);
        FreeWave(hresWave, lpWave);
        FreeWave(hresWave2, lpWave2);
        break;
    }
    return DEFSCREENSAVERPROC(hWnd, msg, wParam, lParam);
}

/* ------------------------------------------------------------ the configuration dialog */

HWND hIDOK, hSetPassword;

BOOL RegisterDialogClasses(HINSTANCE hInst)
{
    (void)hInst;
    return TRUE;
}

static BOOL DoHelp(HWND hDlg)
{
    MessageBox(hDlg, "Insert your call to WinHelp() here.", szName, MB_OK);
    return FALSE;
}

static void SaveSettings(HWND hDlg)
{
    BOOL bSaved;

    xVelocInit = (SHORT)GetDlgItemInt(hDlg, IDC_SPEED, NULL, TRUE);
    bSound = (SHORT)IsDlgButtonChecked(hDlg, IDC_SOUND);
    bPassword = (SHORT)IsDlgButtonChecked(hDlg, IDC_PWPROTECTED);

    bSaved = WriteProfileInt(szAppName, szXVelocityName, xVelocInit);
    bSaved &= WriteProfileInt(szAppName, szSoundName, bSound);
    bSaved &= WriteProfileInt(szAppName, szIsPassword, bPassword);
    /* The dialog closes all the same, but the user learns that nothing was kept. */
    if (!bSaved)
        MessageBox(hDlg, szNoSaveSettings, szName, MB_OK);
}

static void SetPassword(HWND hDlg)
{
    FARPROC fpDialog;

    fpDialog = MakeProcInstance(DLGCHANGEPASSWORD, hMainInstance);
    if (!fpDialog)
        return;
    DialogBox(hMainInstance, MAKEINTRESOURCE(DLG_CHANGEPASSWORD), hDlg, fpDialog);
    FreeProcInstance(fpDialog);
    SendMessage(hDlg, WM_NEXTDLGCTL, hIDOK, TRUE);
}

BOOL CALLBACK ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        GetIniEntries();
        GetIniSettings();
        SetDlgItemInt(hDlg, IDC_SPEED, xVelocInit, TRUE);
        SendDlgItemMessage(hDlg, IDC_SOUND, BM_SETCHECK, bSound, 0L);
        SendDlgItemMessage(hDlg, IDC_PWPROTECTED, BM_SETCHECK, bPassword, 0L);
        hSetPassword = GetDlgItem(hDlg, IDC_SETPASSWORD);
        EnableWindow(hSetPassword, bPassword);
        hIDOK = GetDlgItem(hDlg, IDOK);
        return TRUE;

    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            SaveSettings(hDlg);
            EndDialog(hDlg, TRUE);
            return TRUE;

        case IDCANCEL:
            EndDialog(hDlg, FALSE);
            return TRUE;

        case IDC_PWPROTECTED:
            /* The box toggles itself; flag and box stay equal. */
            bPassword ^= 1;
            CheckDlgButton(hDlg, IDC_PWPROTECTED, bPassword);
            EnableWindow(hSetPassword, bPassword);
            return FALSE;

        case IDC_SETPASSWORD:
            SetPassword(hDlg);
            return FALSE;
        }
        return FALSE;
    }

    /* A help message number of 0 means none was registered. */
    if (MyHelpMessage && msg == MyHelpMessage)
        return DoHelp(hDlg);

    return FALSE;
}
